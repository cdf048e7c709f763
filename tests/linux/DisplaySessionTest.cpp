// The Qt platform chosen for the session: X11 through XWayland in a Wayland
// session, the native platform (with a word on what is lost) without
// XWayland, and the user's own choice kept.

#include "platform/linux/DisplaySession.h"

#include <gtest/gtest.h>

namespace caplumina {
namespace {

TEST(DisplaySession, ChoosesX11ThroughXWaylandAndKeepsTheUsersChoice) {
    struct Case {
        const char *qt, *wayland, *x11;
        std::optional<std::string> platform;
        const char* logStart; // "" for no line
    } cases[] = {
        {"", "", ":0", std::nullopt, ""}, // an X11 session
        {"", "", "", std::nullopt, ""},   // no display at all
        {"", "wayland-0", ":0", "xcb", "Caplumina: Wayland session: running as an X11 client"},
        {"", "wayland-1", ":1", "xcb", "Caplumina: Wayland session: running as an X11 client"},
        {"", "wayland-0", "", std::nullopt, "Caplumina: Wayland session without XWayland"},
        {"wayland", "wayland-0", ":0", std::nullopt, ""}, // the user asked for Wayland
        {"offscreen", "wayland-0", "", std::nullopt, ""},
        {"xcb", "wayland-0", ":0", std::nullopt, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.qt) + "|" + k.wayland + "|" + k.x11);
        const DisplaySession s = chooseDisplaySession(k.qt, k.wayland, k.x11);
        EXPECT_EQ(s.qtPlatform, k.platform);
        if (*k.logStart == '\0') {
            EXPECT_FALSE(s.logLine);
        } else {
            ASSERT_TRUE(s.logLine);
            EXPECT_EQ(s.logLine->rfind(k.logStart, 0), 0u) << *s.logLine;
        }
    }
    const DisplaySession native = chooseDisplaySession("", "wayland-0", "");
    ASSERT_TRUE(native.logLine);
    EXPECT_NE(native.logLine->find("cannot keep itself above other windows or on every desktop"),
              std::string::npos);
    EXPECT_NE(native.logLine->find("full screen is not detected"), std::string::npos);
}

} // namespace
} // namespace caplumina
