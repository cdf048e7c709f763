// The Qt platform chosen for the session: X11 through XWayland in a Wayland
// session, the native platform (with a word on what is lost) without
// XWayland, and the user's own choice kept.

#include "platform/linux/DisplaySession.h"

#include <cstdlib>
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

// Shared memory is off for the program's own X11 connection only: what it
// starts later (a player, a browser) gets the environment the user gave.
TEST(DisplaySession, TurnsSharedImagesOffForItsOwnConnectionOnly) {
    const char* kVar = "QT_XCB_NO_MITSHM";
    ::unsetenv("WAYLAND_DISPLAY"); // no platform choice, no log line
    for (const char* users : {static_cast<const char*>(nullptr), "0"}) {
        SCOPED_TRACE(users ? users : "unset");
        if (users)
            ::setenv(kVar, users, 1);
        else
            ::unsetenv(kVar);
        applyDisplaySession();
        ASSERT_NE(std::getenv(kVar), nullptr);
        EXPECT_STREQ(std::getenv(kVar), users ? users : "1");
        takeBackDisplayEnvironment();
        if (users)
            EXPECT_STREQ(std::getenv(kVar), users); // the user's own stays
        else
            EXPECT_EQ(std::getenv(kVar), nullptr);
    }
    ::unsetenv(kVar);
}

} // namespace
} // namespace caplumina
