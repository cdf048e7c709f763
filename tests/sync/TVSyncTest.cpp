// The poller's loop turn, consent step and thread, with scripted replies.
#include "sync/TVSync.h"

#include "support/SyncFakes.h"
#include "sync/TVScripts.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <mutex>

namespace caplumina {
namespace {

using test::AtomicClock;
using test::FakeConsent;
using test::FakeRunningApps;
using test::ScriptedRunner;

struct Poller {
    AtomicClock clock;
    ScriptedRunner runner;
    FakeRunningApps apps;
    FakeConsent consent;
    std::unique_ptr<TVSync> tv;

    explicit Poller(TVSyncConfig config = {}) {
        tv = std::make_unique<TVSync>(clock, runner, apps, consent, config);
    }
};

TEST(TVSync, ConnectingBeforeAnyReply) {
    Poller p;
    EXPECT_EQ(p.tv->snapshot(), (SyncSnapshot{std::nullopt, false, "",
                                              "Connecting to the TV app\u2026", false, false}));
    EXPECT_FALSE(p.tv->permissionIssue());
}

TEST(TVSync, PollSendsTheScriptWithTheLimitAndAnchorsMidRun) {
    Poller p;
    p.runner.pushOut("true|12,5|Episode 1");
    p.runner.onRun = [&] { p.clock.now = p.clock.now + 0.2; }; // the script takes 0.2 s
    p.tv->pollOnce();
    ASSERT_EQ(p.runner.scripts().size(), 1u);
    EXPECT_EQ(p.runner.scripts()[0], kPollScript);
    EXPECT_EQ(p.runner.timeouts()[0], 5.0);
    // Anchored at the middle of the run: 0.1 s before the clock now reads.
    auto snap = p.tv->snapshot();
    ASSERT_TRUE(snap.position);
    EXPECT_NEAR(*snap.position, 12.6, 1e-9);
    EXPECT_EQ(snap.track, "Episode 1");
    EXPECT_TRUE(snap.playing);
}

// A player's reading counts when the player answered: the runner says how
// long before the end of its run that was (the choosing and decoding around
// the answer take time too), never earlier than the run began.
TEST(TVSync, APlayersReadingCountsWhenThePlayerAnswered) {
    struct Case {
        std::string name;
        double age;      // the runner's readingAge
        double countsAt; // seconds into the 30 ms run
    } cases[] = {
        {"at the run's end", 0, 0.03},
        {"answered 25 ms before the end", 0.025, 0.005},
        {"an age longer than the run", 0.5, 0},
        {"a negative age", -0.01, 0.03},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Poller p;
        const double t0 = p.clock.now;
        p.runner.push(ScriptOutput{"true|12.5|Ep", "", PlayerSample{true, 12.5, 1.5}, c.age});
        p.runner.onRun = [&] { p.clock.now = p.clock.now + 0.03; };
        p.tv->pollOnce();
        p.clock.now = t0 + 0.1;
        const auto snap = p.tv->snapshot();
        ASSERT_TRUE(snap.position);
        EXPECT_NEAR(*snap.position, 12.5 + 1.5 * (0.1 - c.countsAt), 1e-9);
    }
}

// Runs without a reply (a launch failure or a time-out) hold a usable
// position for as long as they last (a hung player, whatever else still
// reads it); before any usable reply they count as unusable replies.
TEST(TVSync, FailedRunsHoldThePositionOrCountAsUnusableReplies) {
    Poller p;
    p.runner.pushOut("true|10|Ep");
    p.tv->pollOnce();
    for (int i = 0; i < 10; ++i) { // the silence began as the first of them was asked
        p.clock.now = p.clock.now + 5;
        p.runner.push(std::nullopt);
        p.tv->pollOnce();
        EXPECT_EQ(p.tv->snapshot(),
                  (SyncSnapshot{15.0, true, "Ep", "TV app is not answering", false, true}));
    }
    Poller q;
    for (int i = 0; i < 3; ++i) {
        q.runner.push(std::nullopt);
        q.tv->pollOnce();
    }
    EXPECT_EQ(q.tv->snapshot().status, kTVCannotRead);
}

// While a poll waits for a player that does not answer, the snapshot (taken
// here from inside the run, as the main thread would) holds the position
// after kAnswerWait and names the player.
TEST(TVSync, UnansweredPollHoldsThePositionWhileItWaits) {
    Poller p;
    p.runner.pushOut("true|10|Ep");
    p.tv->pollOnce();
    std::vector<SyncSnapshot> seen;
    p.runner.onRun = [&] {
        for (double step : {1.0, 0.6, 3.0}) {
            p.clock.now = p.clock.now + step;
            seen.push_back(p.tv->snapshot());
        }
    };
    p.runner.push(std::nullopt); // ends in a time-out
    const double asked = p.clock.now;
    p.tv->pollOnce();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0],
              (SyncSnapshot{11.0, true, "Ep", "", false, false, 1.0, asked + kAnswerWait}));
    const SyncSnapshot held{10.0, true, "Ep", "TV app is not answering", false, true};
    EXPECT_EQ(seen[1], held);
    EXPECT_EQ(seen[2], held);
    EXPECT_EQ(p.tv->snapshot(), held);
    p.runner.onRun = nullptr;
    p.runner.pushOut("true|20|Ep");
    p.tv->pollOnce();
    EXPECT_EQ(p.tv->snapshot(), (SyncSnapshot{20.0, true, "Ep", "", false, false, 1.0}));
}

// The observer hears of a reply that changes what the controller shows, and
// not of one that only confirms the course the position was on.
TEST(TVSync, TellsTheObserverOfRepliesThatChangeTheSnapshot) {
    Poller p;
    int told = 0;
    p.tv->setChangeObserver([&] { ++told; });
    const auto out = [](const std::string& text) { return ScriptOutput{text, ""}; };
    struct Step {
        const char* what;
        std::optional<ScriptOutput> reply;
        bool told;
    };
    const Step steps[] = {
        {"the first reading", out("true|10|Ep"), true},
        {"on its course a second later", out("true|11|Ep"), false},
        {"2 ms off its course: blended, not worth a redraw", out("true|12.002|Ep"), false},
        {"50 ms off its course", out("true|13.05|Ep"), true},
        {"a seek", out("true|40|Ep"), true},
        {"paused", out("false|41|Ep"), true},
        {"still paused", out("false|41|Ep"), false},
        {"another track", out("false|0|Ep 2"), true},
        {"a player's reading at 1.5x", ScriptOutput{"true|5|Ep 2", "", PlayerSample{true, 5, 1.5}},
         true},
        {"no reply: held, the player named", std::nullopt, true},
        {"no reply again: still held", std::nullopt, false},
        {"no reply a third time: still held", std::nullopt, false},
        {"the player answers again", out("true|20|Ep 2"), true},
    };
    for (const Step& step : steps) {
        p.clock.now = p.clock.now + 1.0;
        p.runner.push(step.reply);
        const int before = told;
        p.tv->pollOnce();
        EXPECT_EQ(told - before, step.told ? 1 : 0) << step.what;
    }
}

// The poll's thread tells the observer while the main thread takes snapshots
// (ThreadSanitizer watches the two); every change told is in the snapshot the
// main thread takes after it.
TEST(TVSync, ObserverCalledOnThePollThreadSeesThePublishedReply) {
    TVSyncConfig config;
    config.pollPause = 0.001;
    Poller p(config);
    constexpr int kReplies = 200;
    for (int i = 0; i < kReplies; ++i)
        p.runner.pushOut("true|" + std::to_string(i * 10) + "|Ep"); // each a seek
    std::mutex mutex;
    std::vector<double> toldAt; // the position a snapshot taken in the observer saw
    p.tv->setChangeObserver([&] {
        const auto position = p.tv->snapshot().position;
        std::lock_guard lock(mutex);
        toldAt.push_back(position.value_or(-1));
    });
    p.tv->start();
    double last = -1;
    ASSERT_TRUE(test::waitUntil([&] {
        if (const auto position = p.tv->snapshot().position)
            last = *position;
        return p.runner.scripts().size() > kReplies;
    }));
    p.tv.reset();
    std::lock_guard lock(mutex);
    // Then the silence after the last reply: held, then "cannot read".
    ASSERT_GE(toldAt.size(), static_cast<std::size_t>(kReplies));
    for (int i = 0; i < kReplies; ++i)
        EXPECT_NEAR(toldAt[static_cast<std::size_t>(i)], i * 10, 1.0) << i;
    EXPECT_GE(last, 0);
}

TEST(TVSync, RefusalInTheErrorStreamRaisesThePermissionIssue) {
    Poller p;
    p.runner.push(ScriptOutput{"", "execution error: Not authorized to send Apple events (-1743)"});
    p.tv->pollOnce();
    EXPECT_TRUE(p.tv->permissionIssue());
    EXPECT_EQ(p.tv->snapshot().status, kTVPermissionNeeded);
}

TEST(TVSync, ConsentStep) {
    struct Case {
        const char* what;
        bool tvRunning;
        std::optional<int> result;
        int expectedQueries;
        bool expectConsentScript;
        bool expectDenied;
    };
    const Case cases[] = {
        {"TV app closed: nothing", false, consent::Granted, 0, false, false},
        {"granted", true, consent::Granted, 1, false, false},
        {"not permitted", true, consent::NotPermitted, 1, false, true},
        {"not running", true, consent::ProcessNotFound, 1, false, false},
        {"undetermined: run the consent script", true, -1744, 1, true, false},
        {"no target", true, std::nullopt, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Poller p;
        if (c.tvRunning)
            p.apps.set("com.apple.TV", {42});
        p.consent.setResult(c.result);
        p.runner.pushOut("off");
        p.tv->pollOnce();
        EXPECT_EQ(static_cast<int>(p.consent.calls().size()), c.expectedQueries);
        if (c.expectedQueries > 0) {
            EXPECT_EQ(p.consent.calls()[0].first, "com.apple.TV");
            EXPECT_TRUE(p.consent.calls()[0].second); // may ask the user
        }
        EXPECT_EQ(p.runner.completedScripts(),
                  c.expectConsentScript ? std::vector<std::string>{std::string(kConsentScript)}
                                        : std::vector<std::string>{});
        EXPECT_EQ(p.tv->permissionIssue(), c.expectDenied);
    }
}

TEST(TVSync, ConsentIsAskedAtMostEvery20SecondsUntilGranted) {
    Poller p;
    p.apps.set("com.apple.TV", {42});
    p.consent.setResult(consent::NotPermitted);
    // One poll after `advance` seconds that answers `out`; the consent checks so far.
    auto poll = [&](double advance, const char* out = "err|-1743") {
        p.clock.now = p.clock.now + advance;
        p.runner.pushOut(out);
        p.tv->pollOnce();
        return p.consent.calls().size();
    };
    EXPECT_EQ(poll(0), 1u);
    EXPECT_EQ(poll(20), 1u); // 20 s or less: skipped
    EXPECT_EQ(poll(0.01), 2u);
    p.consent.setResult(consent::Granted);
    EXPECT_EQ(poll(21, "true|1|x"), 3u);
    EXPECT_FALSE(p.tv->permissionIssue());
    // Granted: skipped, however long, until a poll reports -1743 again.
    EXPECT_EQ(poll(100, "true|1|x"), 3u);
    EXPECT_EQ(poll(100), 3u); // this poll's reply is -1743: the next one asks
    EXPECT_EQ(poll(0), 4u);
}

TEST(TVSync, ClosedTVAppDoesNotRestartTheConsentClock) {
    Poller p;
    p.consent.setResult(consent::NotPermitted);
    p.apps.set("com.apple.TV", {42});
    p.runner.pushOut("off");
    p.tv->pollOnce(); // asks at t = 1000
    p.apps.set("com.apple.TV", {});
    p.clock.now = 1030;
    p.runner.pushOut("off");
    p.tv->pollOnce(); // closed: nothing
    p.apps.set("com.apple.TV", {42});
    p.clock.now = 1030.5;
    p.runner.pushOut("off");
    p.tv->pollOnce(); // 30.5 s since the last ask
    EXPECT_EQ(p.consent.calls().size(), 2u);
}

TEST(TVSync, ThreadPollsWithPausesAndCancelStopsItAtOnce) {
    TVSyncConfig config;
    config.pollPause = 0.01;
    Poller p(config);
    for (int i = 0; i < 1000; ++i)
        p.runner.pushOut("true|" + std::to_string(i) + "|Ep");
    p.tv->start();
    ASSERT_TRUE(test::waitUntil([&] { return p.runner.scripts().size() >= 3; }));
    const auto names = test::threadNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "TVSync"), names.end());
    p.tv->cancel();
    EXPECT_GE(p.runner.interrupts.load(), 1);
    p.tv->cancel(); // harmless
    const auto before = p.runner.scripts().size();
    p.tv.reset(); // joins
    EXPECT_LE(p.runner.scripts().size(), before + 1);
}

TEST(TVSync, NoPollsWhenCancelledBeforeStart) {
    Poller p;
    p.tv->cancel();
    p.tv->start();
    p.tv.reset();
    EXPECT_TRUE(p.runner.scripts().empty());
}

} // namespace
} // namespace caplumina
