#pragma once
// The window list on X11: the window manager's managed windows (see X11Display).

#include "platform/WindowList.h"
#include "platform/linux/X11Display.h"

namespace caplumina {

class X11WindowList final : public WindowList {
public:
    explicit X11WindowList(const X11Display& display) : display_(display) {}
    std::optional<std::vector<WindowInfo>> onScreenWindows() const override {
        return display_.clientWindows();
    }

private:
    const X11Display& display_;
};

} // namespace caplumina
