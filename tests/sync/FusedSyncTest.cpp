// The fused source: its choice table, the learned bias, and the full-screen
// test through fake running applications, windows and screens.
#include "sync/FusedSync.h"

#include "support/Fakes.h"
#include "support/SyncFakes.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace caplumina {
namespace {

const SyncSnapshot kNone{};

// A snapshot with a known position: its status is empty and it is not idle.
SyncSnapshot at(double position, bool playing = true, std::string track = "T",
                bool holding = false) {
    return {position, playing, std::move(track), "", false, holding};
}

// A snapshot with no position, where the status text and the idle flag say why.
SyncSnapshot without(std::string status, bool idle, std::string track = "") {
    return {std::nullopt, false, std::move(track), std::move(status), idle, false};
}

TEST(FuseSnapshots, ChoiceTable) {
    const auto tvAt = at(100.0, true, "Poller");
    const auto mrAt = at(50.0, false, "Adapter");
    const auto tvIdle = without(kTVNotPlaying, true, "Old");
    const auto tvCannot = without(kTVCannotRead, false);
    const auto mrNothing = without("Nothing is playing", true);
    const auto mrEmpty = without("", false);
    // A hung player: the poller holds, the reader (asking the same player) runs on.
    const SyncSnapshot tvSilent{100.0, true, "Poller", "mpv is not answering", false, true};
    const auto mrRunsOn = at(131.0, true, "Adapter");
    struct Case {
        const char* what;
        bool fs;
        SyncSnapshot t, m;
        std::optional<double> bias;
        SyncSnapshot expected;
    };
    const Case cases[] = {
        {"windowed, poller has a position", false, tvAt, mrAt, 1.1, tvAt},
        {"windowed, poller idle", false, tvIdle, mrAt, 1.1, tvIdle},
        {"windowed, poller unsure, adapter has one",
         false,
         tvCannot,
         mrAt,
         1.1,
         {51.1, false, "Adapter", "", false, false}},
        {"full screen, adapter with bias",
         true,
         tvAt,
         mrAt,
         1.1,
         {51.1, false, "Adapter", "", false, false}},
        {"full screen, no bias learned",
         true,
         tvAt,
         mrAt,
         std::nullopt,
         {50.0, false, "Adapter", "", false, false}},
        {"full screen, even an idle poller",
         true,
         tvIdle,
         mrAt,
         std::nullopt,
         {50.0, false, "Adapter", "", false, false}},
        {"full screen, only the poller", true, tvAt, mrNothing, 1.1, tvAt},
        {"windowed, neither, adapter status", false, tvCannot, mrNothing, 1.1, mrNothing},
        {"full screen, neither, adapter status", true, tvIdle, mrNothing, 1.1, mrNothing},
        {"neither, adapter status empty", true, tvCannot, mrEmpty, 1.1, tvCannot},
        {"windowed, the player not answering", false, tvSilent, mrRunsOn, 1.1, tvSilent},
        {"full screen, the player not answering", true, tvSilent, mrRunsOn, 1.1, tvSilent},
        // No session bus: the helper ends at once and is restarted forever;
        // the poller's reason is the one that explains.
        {"windowed, helper restarting, poller cannot reach", false, tvCannot,
         without(kMRRestarting, false), 1.1, tvCannot},
        {"full screen, helper restarting, poller cannot reach", true, tvCannot,
         without(kMRRestarting, false), 1.1, tvCannot},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto bias = c.bias;
        const auto got = fuseSnapshots(c.t, c.m, c.fs, bias);
        EXPECT_EQ(got.position.has_value(), c.expected.position.has_value());
        if (got.position && c.expected.position) {
            EXPECT_NEAR(*got.position, *c.expected.position, 1e-9);
        }
        auto a = got, b = c.expected;
        a.position = b.position = std::nullopt;
        EXPECT_EQ(a, b);
        if (!(c.t.position && c.m.position && !c.fs)) {
            EXPECT_EQ(bias, c.bias); // learned only from windowed pairs
        }
    }
}

TEST(FuseSnapshots, BiasLearning) {
    std::optional<double> bias;
    // The bias is the poller's position minus the adapter's. The first pair is taken whole: 100.0
    // - 99.0 = 1.0.
    fuseSnapshots(at(100.0), at(99.0), false, bias);
    ASSERT_TRUE(bias);
    EXPECT_DOUBLE_EQ(*bias, 1.0);
    // Later pairs count for a fifth: the difference is 1.5, so 0.2 * 1.5 + 0.8 * 1.0 = 1.1.
    fuseSnapshots(at(101.5), at(100.0), false, bias);
    EXPECT_DOUBLE_EQ(*bias, 1.1);
    struct Case {
        const char* what;
        SyncSnapshot t, m;
    };
    // Nothing is learned from a difference of 2 s or more in either direction, from a poller that
    // is holding its position, or from a missing position.
    const Case unchanged[] = {
        {"difference of 2.0", at(102.0), at(100.0)},
        {"difference of -2.5", at(100.0), at(102.5)},
        {"poller holding", at(100.3, true, "T", true), at(100.0)},
        {"adapter without position", at(100.0), without("Nothing is playing", true)},
    };
    for (const auto& c : unchanged) {
        SCOPED_TRACE(c.what);
        fuseSnapshots(c.t, c.m, false, bias);
        EXPECT_DOUBLE_EQ(*bias, 1.1);
    }
    fuseSnapshots(at(100.0), at(101.9), false, bias); // -1.9 qualifies
    // -0.38 + 0.88 = 0.5, so one pair can pull the bias down a good way but not replace it.
    EXPECT_NEAR(*bias, 0.2 * -1.9 + 0.8 * 1.1, 1e-12);
}

struct Services {
    test::FakeClock clock;
    test::ScriptedRunner runner;
    test::FakeRunningApps apps;
    test::FakeConsent consent;
    test::FakeAppPaths paths; // no folders: the adapter is missing
    test::ScriptedRunner unusedRunner;
    test::FakeWindowList windows;
    test::FakeScreens screens;

    // Starts no process: it answers with a null child and an error text.
    class NoLauncher final : public ProcessLauncher {
    public:
        LaunchResult launch(const LaunchRequest&) override { return {nullptr, "unused"}; }
    } launcher;

    test::FakeLog log;

    FusedSyncServices services() {
        return {clock, runner, apps, consent, paths, launcher, windows, screens, &log};
    }
};

// Where the reader reads the poller's own clock (Linux: one MPRIS player),
// a windowed difference is a passing lag (the poller heard a seek first):
// nothing learned, so full screen shows the reader as it is.
TEST(FuseSnapshots, NoBiasFromAReaderOfThePollersClock) {
    struct Case {
        const char* what;
        double poller, reader;
    } cases[] = {
        {"just after a seek the poller heard first", 70.0, 68.4},
        {"agreeing", 70.0, 69.97},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<double> bias;
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(fuseSnapshots(at(c.poller), at(c.reader), false, bias, false).position,
                      c.poller);
        EXPECT_EQ(bias, std::nullopt);
        EXPECT_EQ(fuseSnapshots(at(c.poller), at(c.reader), true, bias, false).position, c.reader);
    }
}

TEST(DetectFullscreen, WindowsOfTheTVApp) {
    struct Case {
        const char* what;
        std::optional<std::vector<WindowInfo>> windows;
        bool expected;
    };
    // A window counts when its owner is one of the app's processes and its width and height are
    // each less than 2 points from those of one screen. Its place on the desktop does not matter.
    // 1441.9 by 898.1 is 1.9 off both ways and passes; 1442 or 898 is exactly 2 off and does not.
    const Case cases[] = {
        {"screen-sized TV window", std::vector<WindowInfo>{{7, Rect{0, 0, 1440, 900}}}, true},
        {"within 2 points, anywhere", std::vector<WindowInfo>{{7, Rect{3000, -50, 1441.9, 898.1}}},
         true},
        {"the second screen's size", std::vector<WindowInfo>{{8, Rect{0, 0, 2560, 1440}}}, true},
        {"exactly 2 points wider", std::vector<WindowInfo>{{7, Rect{0, 0, 1442, 900}}}, false},
        {"exactly 2 points lower", std::vector<WindowInfo>{{7, Rect{0, 0, 1440, 898}}}, false},
        {"another application", std::vector<WindowInfo>{{9, Rect{0, 0, 1440, 900}}}, false},
        {"no owner", std::vector<WindowInfo>{{std::nullopt, Rect{0, 0, 1440, 900}}}, false},
        {"no bounds, then a match",
         std::vector<WindowInfo>{
             {7, std::nullopt}, {7, Rect{0, 0, 800, 600}}, {8, Rect{0, 0, 1440, 900}}},
         true},
        {"a small window", std::vector<WindowInfo>{{7, Rect{0, 0, 800, 600}}}, false},
        {"no windows", std::vector<WindowInfo>{}, false},
        {"no list", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeRunningApps apps;
        // Two processes share the bundle identifier, so a window of either 7 or 8 must count.
        apps.set("com.apple.TV", {7, 8});
        apps.set("other", {9});
        test::FakeWindowList windows;
        windows.set(c.windows);
        test::FakeScreens screens;
        screens.all = {Rect{0, 0, 1440, 900}, Rect{1440, 0, 2560, 1440}};
        EXPECT_EQ(FusedSync::detectFullscreen(apps, windows, screens, "com.apple.TV"), c.expected);
    }
    test::FakeRunningApps none;
    test::FakeWindowList windows;
    windows.set(std::vector<WindowInfo>{{7, Rect{0, 0, 1440, 900}}});
    test::FakeScreens screens;
    EXPECT_FALSE(FusedSync::detectFullscreen(none, windows, screens, "com.apple.TV"));
    EXPECT_EQ(windows.queries(), 0); // no TV app: the list is not even copied
}

// The player's own word (MPRIS Fullscreen) decides where it gives one: a
// native Wayland player has no window to measure, nor has any player under
// a compositor that lists none; else its windows; else windowed.
TEST(DecideFullscreen, ThePlayersWordThenItsWindows) {
    using E = FullscreenEvidence;
    struct Case {
        const char* what;
        std::vector<int> pids;
        std::optional<bool> says;
        std::optional<std::vector<WindowInfo>> windows;
        FullscreenDecision expected;
    };
    const std::vector<WindowInfo> screenSized{{7, Rect{0, 0, 1440, 900}}};
    const std::vector<WindowInfo> small{{7, Rect{0, 0, 800, 450}}};
    const Case cases[] = {
        {"says full screen, no window", {7}, true, std::vector<WindowInfo>{}, {true, E::PlayerSays}},
        {"says windowed over a screen-sized window", {7}, false, screenSized,
         {false, E::PlayerSays}},
        {"says nothing: its window", {7}, std::nullopt, screenSized, {true, E::Window}},
        {"says nothing: a small window", {7}, std::nullopt, small, {false, E::Window}},
        {"says nothing, no window seen", {7}, std::nullopt, std::nullopt, {false, E::NoWindow}},
        {"not running", {}, std::nullopt, screenSized, {false, E::NotRunning}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeRunningApps apps;
        apps.set("mpv", c.pids);
        apps.setSaysFullscreen("mpv", c.says);
        test::FakeWindowList windows;
        windows.set(c.windows);
        test::FakeScreens screens;
        screens.all = {Rect{0, 0, 1440, 900}};
        EXPECT_EQ(FusedSync::decideFullscreen(apps, windows, screens, "mpv"), c.expected);
    }
}

// How full screen is told is logged once, and again only when it changes.
TEST(FusedSync, SaysOnceHowFullScreenIsTold) {
    Services s;
    TVSyncConfig config;
    config.tvIdentity = "mpv";
    FusedSync fused(s.services(), config);
    s.apps.set("mpv", {7});
    s.windows.set(std::vector<WindowInfo>{{7, Rect{0, 0, 800, 450}}});
    fused.fullscreenWatch().checkOnce();
    fused.fullscreenWatch().checkOnce();
    s.apps.setSaysFullscreen("mpv", true);
    fused.fullscreenWatch().checkOnce();
    fused.fullscreenWatch().checkOnce();
    EXPECT_TRUE(fused.fullscreenWatch().fullscreen());
    EXPECT_EQ(s.log.lines, (std::vector<std::string>{
                               "Full screen of mpv: the size of its windows",
                               "Full screen of mpv: the player's own word (MPRIS Fullscreen)"}));
}

TEST(FusedSync, BeforeStartShowsTheAdaptersConnectingStatus) {
    Services s;
    FusedSync fused(s.services());
    // Without start() neither source has a position, so the adapter's status is the one shown.
    EXPECT_EQ(fused.snapshot(), (SyncSnapshot{std::nullopt, false, "",
                                              "Connecting to media services\u2026", false, false}));
    EXPECT_FALSE(fused.permissionIssue());
}

/// A window list that answers only once opened (a window system or player
/// that hangs until then) and remembers which threads asked.
class GatedWindowList final : public WindowList {
public:
    explicit GatedWindowList(std::vector<WindowInfo> windows) : windows_(std::move(windows)) {}
    // The asker is noted before the wait, so a test can tell that a question is pending while it
    // hangs. Waiting releases the mutex, which lets askers() and open() in meanwhile.
    std::optional<std::vector<WindowInfo>> onScreenWindows() const override {
        std::unique_lock lock(mutex_);
        askers_.push_back(std::this_thread::get_id());
        opened_.wait(lock, [&] { return open_; });
        return windows_;
    }
    // The gate stays open for good, so later questions return at once and calling this twice does
    // no harm. The lock is released before the notice, so woken threads need not wait for it.
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    std::vector<std::thread::id> askers() const {
        std::lock_guard lock(mutex_);
        return askers_;
    }

private:
    // Mutable, like the condition and the list of askers, because the window list is queried
    // through a const method.
    mutable std::mutex mutex_;
    mutable std::condition_variable opened_;
    bool open_ = false;
    mutable std::vector<std::thread::id> askers_;
    const std::vector<WindowInfo> windows_;
};

// The full-screen test runs on a thread of its own, every half second: while
// its questions hang, snapshots still come at once, and its answer, once
// given, is the one the snapshots use.
TEST(FusedSync, FullScreenTestRunsOffTheCallersThread) {
    Services s;
    s.apps.set("com.apple.TV", {7});
    s.screens.all = {Rect{0, 0, 1440, 900}};
    GatedWindowList windows({{7, Rect{0, 0, 1440, 900}}});
    FusedSync fused(
        {s.clock, s.runner, s.apps, s.consent, s.paths, s.launcher, windows, s.screens});
    // Declared after `fused` and therefore destroyed first. If an ASSERT leaves the test early, a
    // thread still waiting at the gate would otherwise keep the destructor of `fused` from
    // finishing.
    struct Opener { // before `fused` joins its threads, whatever happens
        GatedWindowList& w;
        ~Opener() { w.open(); }
    } opener{windows};
    fused.start();
    // From here on one question is known to be hanging at the closed gate.
    ASSERT_TRUE(test::waitUntil([&] { return !windows.askers().empty(); }));
    // If a snapshot asked the window list itself, this loop would block on the gate and the test
    // would never get past it.
    for (int i = 0; i < 20; ++i)
        fused.snapshot(); // answered from the last result, without asking
    // No answer has been given yet, and until then the video counts as windowed.
    EXPECT_FALSE(fused.fullscreenWatch().fullscreen());
    windows.open();
    ASSERT_TRUE(test::waitUntil([&] { return fused.fullscreenWatch().fullscreen(); }));
    // In full screen the reader's state counts: here the helper is missing.
    EXPECT_EQ(fused.snapshot().status, "Sync helper is missing from the app bundle");
    // A third question shows that the test repeats, not just that it ran once. At two a second
    // this takes about a second.
    ASSERT_TRUE(test::waitUntil([&] { return windows.askers().size() >= 3; }));
    // The snapshots were all taken on this thread, so its id among the askers would mean that one
    // of them had asked.
    for (const std::thread::id asker : windows.askers())
        EXPECT_NE(asker, std::this_thread::get_id());
    fused.cancel();
}

TEST(FusedSync, PartsAreStartedAndCancelledTogether) {
    Services s;
    // A single scripted answer, enough to give the poller a position and the track "Ep".
    s.runner.pushOut("true|10|Ep");
    {
        FusedSync fused(s.services());
        fused.start();
        // The adapter is missing on this fake platform: the reader says so,
        // the poller still polls.
        ASSERT_TRUE(test::waitUntil([&] { return fused.tv().snapshot().position.has_value(); }));
        EXPECT_EQ(fused.mr().snapshot().status, "Sync helper is missing from the app bundle");
        EXPECT_EQ(fused.snapshot().track, "Ep");
        fused.cancel();
        // A second cancel must be harmless, and the destructor still runs after both.
        fused.cancel();
        // Cancelling has to interrupt the script runner, or a poll that hangs would hold up the
        // shutdown.
        EXPECT_GE(s.runner.interrupts.load(), 1);
        // Cancelling stops the updates but keeps the last position readable.
        EXPECT_TRUE(fused.snapshot().position);
    }
}

TEST(FusedSync, RefusedAutomationShowsThroughTheFusedSource) {
    Services s;
    s.runner.push(ScriptOutput{"err|-1743", ""});
    FusedSync fused(s.services());
    // Polls once on this thread without start(), so the scripted refusal has been handled when the
    // call returns and no waiting is needed.
    fused.tv().pollOnce();
    EXPECT_TRUE(fused.permissionIssue());
    // The poller is not idle and has no position; the adapter has a status.
    EXPECT_EQ(fused.snapshot().status, "Connecting to media services\u2026");
}

} // namespace
} // namespace caplumina
