#pragma once
// Which Qt platform the program runs on in the user's graphical session.
//
// The strip stays above full-screen players and on every desktop as an X11
// window that the window manager does not stack (override-redirect). A native
// Wayland window cannot ask for either, and cannot see other programs'
// windows to tell full screen. So in a Wayland session with XWayland the
// program runs as an X11 client; without XWayland it runs natively and says
// what is lost. A platform the user chose (QT_QPA_PLATFORM) is kept.

#include <optional>
#include <string>

namespace caplumina {

struct DisplaySession {
    std::optional<std::string> qtPlatform; // the value for QT_QPA_PLATFORM; none: leave it
    std::optional<std::string> logLine;    // what to tell the user about the choice
};

/// The choice for a session whose environment has these values (empty for
/// unset): QT_QPA_PLATFORM, WAYLAND_DISPLAY, DISPLAY.
DisplaySession chooseDisplaySession(const std::string& qtPlatform,
                                    const std::string& waylandDisplay,
                                    const std::string& x11Display);

/// Reads the environment, applies the choice to it and logs the line, and
/// has Qt's X11 connection send the windows' pixels through its socket. Call
/// it before the QApplication is built, and takeBackDisplayEnvironment()
/// after.
void applyDisplaySession();

/// Takes back from the environment what only the program's own display
/// connection was meant to see, so that programs it starts get the user's.
void takeBackDisplayEnvironment();

} // namespace caplumina
