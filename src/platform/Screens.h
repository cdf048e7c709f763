#pragma once
// The displays: their frames in points, and news of them changing.

#include "platform/Geometry.h"

#include <functional>
#include <optional>
#include <vector>

namespace caplumina {

class Screens {
public:
    virtual ~Screens() = default;
    /// The screen holding the focused window or the pointer; none without displays.
    virtual std::optional<Rect> mainScreenFrame() const = 0;
    virtual std::vector<Rect> screenFrames() const = 0;
    /// Each screen's area for windows: its frame without the desktop's panels
    /// and docks.
    virtual std::vector<Rect> visibleFrames() const = 0;
    /// Called when a screen is added or removed or its visible area changes.
    virtual void setScreensChangedHandler(std::function<void()> handler) = 0;
};

} // namespace caplumina
