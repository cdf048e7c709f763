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
    /// The monitors whole: full-screen detection compares windows with them.
    std::vector<Rect> visibleFrames() const override { return display_.monitors(); }
    /// Every answer is asked afresh of the server, so nothing here goes stale;
    /// the panel watches screens through the toolkit's own screens.
    void setScreensChangedHandler(std::function<void()>) override {}

private:
    const X11Display& display_;
};

} // namespace caplumina
