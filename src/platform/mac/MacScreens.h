#pragma once
// The screens on macOS from NSScreen, in points with the origin at the
// bottom-left of the main display, the units of the window list's sizes.

#include "platform/Screens.h"

namespace caplumina::mac {

class MacScreens final : public Screens {
public:
    /// NSScreen's main screen: the one with the key window (or the menu bar).
    std::optional<Rect> mainScreenFrame() const override;
    std::vector<Rect> screenFrames() const override;
    /// NSScreen's visible frames: without the menu bar and the Dock.
    std::vector<Rect> visibleFrames() const override;
    /// These screens serve the full-screen test, which asks afresh each
    /// time; the program watches screen changes through Qt's screens.
    void setScreensChangedHandler(std::function<void()>) override {}
};

} // namespace caplumina::mac
