#pragma once
// The on-screen windows of all applications, desktop elements excluded.

#include "platform/Geometry.h"

#include <optional>
#include <vector>

namespace caplumina {

struct WindowInfo {
    std::optional<int> ownerPID;  // missing when the system does not say
    std::optional<Rect> bounds;   // missing or unreadable bounds
};

class WindowList {
public:
    virtual ~WindowList() = default;
    /// The windows in front-to-back order, or none when no list comes back.
    virtual std::optional<std::vector<WindowInfo>> onScreenWindows() const = 0;
};

} // namespace caplumina
