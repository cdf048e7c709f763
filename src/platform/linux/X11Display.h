#pragma once
// A connection to the X server named by $DISPLAY, for the questions that
// full-screen detection asks: the managed windows (EWMH client list, window
// pid, geometry) and the monitors (RandR). Sizes are in X pixels, taken as
// points; rectangles have their origin at the bottom-left of the root window.
//
// Without an X display (a Wayland session without XWayland, or no display at
// all) every question has no answer. Under Wayland with XWayland only X
// clients are visible. xcb connections are thread-safe; the connection is
// opened on first use and again after it broke.

#include "platform/Geometry.h"
#include "platform/WindowList.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace caplumina {

class X11Display {
public:
    /// Connects to `displayName`, or to $DISPLAY when it is empty.
    explicit X11Display(std::string displayName = {});
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    /// Mapped, not minimised, non-desktop client windows, front to back;
    /// none without a display or without an EWMH window manager.
    std::optional<std::vector<WindowInfo>> clientWindows() const;
    /// The monitors' frames; the root window when RandR reports none; empty
    /// without a display.
    std::vector<Rect> monitors() const;
    /// The monitor under the pointer, else the first one.
    std::optional<Rect> pointerMonitor() const;

private:
    struct Connection;
    Connection* connection() const; // null without a display; call with mutex_ held

    std::string displayName_;
    mutable std::mutex mutex_;
    mutable std::unique_ptr<Connection> conn_;
};

} // namespace caplumina
