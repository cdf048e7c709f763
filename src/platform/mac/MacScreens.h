#pragma once
// The screens on macOS from NSScreen, in points with the origin at the
// bottom-left of the main display, the units of the window list's sizes.
// NSScreen may be read on the main thread only, and the full-screen watch
// asks from its own thread: the screens are read on the main thread when
// this is made and again on every change of the screens (or of the space),
// and every question is answered from that copy.

#include "platform/Screens.h"
#include "platform/mac/rules/ScreenFrames.h"

#include <memory>

namespace caplumina::mac {

class MacScreens final : public Screens {
public:
    /// On the main thread.
    MacScreens();
    ~MacScreens() override;

    /// NSScreen's main screen: the one with the key window (or the menu bar).
    std::optional<Rect> mainScreenFrame() const override;
    std::vector<Rect> screenFrames() const override;
    /// NSScreen's visible frames: without the menu bar and the Dock.
    std::vector<Rect> visibleFrames() const override;
    /// These screens serve the full-screen test, which asks afresh each
    /// time; the program watches screen changes through Qt's screens.
    void setScreensChangedHandler(std::function<void()>) override {}

private:
    struct Observers;
    std::shared_ptr<ScreenFramesCopy> copy_;
    std::unique_ptr<Observers> observers_;
};

} // namespace caplumina::mac
