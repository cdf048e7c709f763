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
};

} // namespace caplumina::mac
