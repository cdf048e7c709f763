// Without a session bus (a login without one, a broken address): the poller
// says that the player cannot be reached, the reason is logged once, and the
// bus is asked again quietly. Its own main(): libdbus reads the address once
// per process, before any connection.

#include "platform/linux/LinuxAutomationConsent.h"
#include "platform/linux/MprisBus.h"
#include "platform/linux/MprisRunningApps.h"
#include "platform/linux/MprisScriptRunner.h"
#include "platform/posix/SystemClock.h"
#include "sync/TVSync.h"
#include "ui/PlatformTexts.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace caplumina {
namespace {

constexpr const char* kAddress = "unix:path=/nonexistent/caplumina-no-bus";

TEST(NoSessionBus, ThePollerSaysItCannotReachThePlayerAndTheReasonIsLoggedOnce) {
    std::mutex toldMutex;
    std::vector<std::string> told;
    mpris::MprisBus bus([&](const std::string& why) {
        std::lock_guard lock(toldMutex);
        told.push_back(why);
    });
    MprisScriptRunner runner(bus, "*");
    MprisRunningApps apps(bus);
    LinuxAutomationConsent consent(bus);
    SystemClock clock;
    TVSyncConfig config;
    config.texts = linuxTexts(std::nullopt).sync;
    TVSync tv(clock, runner, apps, consent, config);
    tv.start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (tv.snapshot().status != "Cannot reach the media player over D-Bus" &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(tv.snapshot().status, "Cannot reach the media player over D-Bus");
    EXPECT_FALSE(tv.snapshot().position);
    // Past a retry pause: asked again, still not told twice.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(bus.playerBusNames(200), std::nullopt);
    tv.cancel();
    std::lock_guard lock(toldMutex);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("caplumina-no-bus"), std::string::npos) << told[0];
}

} // namespace
} // namespace caplumina

int main(int argc, char** argv) {
    // Neither the bus of the shell that runs the test nor one started for the display.
    setenv("DBUS_SESSION_BUS_ADDRESS", caplumina::kAddress, 1);
    unsetenv("DISPLAY");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
