#include "platform/linux/DisplaySession.h"

#include "platform/posix/StderrLog.h"

#include <cstdlib>

namespace caplumina {

namespace {
std::string environment(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Through shared memory, Qt waits for the X server to finish reading what it
// last sent before it paints over any of it again: a round trip for every
// frame of the wordmark's sheen, whose band always overlaps its last place,
// and for most repaints of a cue. Through the socket the pixels are copied
// and nothing waits; the strip's repaints are small. Any value turns shared
// memory off, so a user's own setting is left as it is.
constexpr const char* kNoSharedImages = "QT_XCB_NO_MITSHM";
bool setNoSharedImages = false;
} // namespace

DisplaySession chooseDisplaySession(const std::string& qtPlatform,
                                    const std::string& waylandDisplay,
                                    const std::string& x11Display) {
    if (!qtPlatform.empty() || waylandDisplay.empty())
        return {};
    if (!x11Display.empty())
        return {"xcb", "Caplumina: Wayland session: running as an X11 client through XWayland "
                       "(DISPLAY " +
                           x11Display +
                           "), so that the subtitle strip stays on top and on every desktop"};
    return {std::nullopt,
            "Caplumina: Wayland session without XWayland: running as a Wayland client, so the "
            "subtitle strip cannot keep itself above other windows or on every desktop, and "
            "full screen is not detected (install Xwayland, or set QT_QPA_PLATFORM=xcb with an "
            "X server)"};
}

void applyDisplaySession() {
    const DisplaySession s = chooseDisplaySession(
        environment("QT_QPA_PLATFORM"), environment("WAYLAND_DISPLAY"), environment("DISPLAY"));
    if (s.qtPlatform)
        ::setenv("QT_QPA_PLATFORM", s.qtPlatform->c_str(), 1);
    if (s.logLine)
        StderrLog().log(*s.logLine);
    if (!std::getenv(kNoSharedImages)) {
        ::setenv(kNoSharedImages, "1", 1);
        setNoSharedImages = true;
    }
}

void takeBackDisplayEnvironment() {
    if (setNoSharedImages)
        ::unsetenv(kNoSharedImages);
    setNoSharedImages = false;
}

} // namespace caplumina
