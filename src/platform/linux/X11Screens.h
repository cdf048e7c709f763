#pragma once
// The screens on X11, in the same units as X11WindowList (X pixels as points),
// so that a full-screen window compares equal to its monitor.

#include "platform/Screens.h"
#include "platform/linux/X11Display.h"

namespace caplumina {

class X11Screens final : public Screens {
public:
    explicit X11Screens(const X11Display& display) : display_(display) {}
    std::optional<Rect> mainScreenFrame() const override { return display_.pointerMonitor(); }
    std::vector<Rect> screenFrames() const override { return display_.monitors(); }

private:
    const X11Display& display_;
};

} // namespace caplumina
