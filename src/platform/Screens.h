#pragma once
// The displays: their frames in points.

#include "platform/Geometry.h"

#include <optional>
#include <vector>

namespace caplumina {

class Screens {
public:
    virtual ~Screens() = default;
    /// The screen holding the focused window or the pointer; none without displays.
    virtual std::optional<Rect> mainScreenFrame() const = 0;
    virtual std::vector<Rect> screenFrames() const = 0;
};

} // namespace caplumina
