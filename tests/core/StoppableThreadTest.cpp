// The stoppable thread that stands in for std::jthread: a stop request cuts a
// pause short at once, from any thread, and destroying the thread stops and
// joins it; the thread carries its name.
#include "core/StoppableThread.h"

#include "support/SyncFakes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>

namespace caplumina {
namespace {

using SteadyClock = std::chrono::steady_clock;

double secondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

TEST(StoppableThread, AStopRequestCutsThePauseShortAndDestructionJoins) {
    std::atomic<int> turns{0};
    std::atomic<bool> stoppedEarly{false}, finished{false};
    const auto start = SteadyClock::now();
    {
        StoppableThread thread;
        thread.start("StopTest", [&](StopToken stop) {
            while (!stop.stopRequested()) {
                ++turns;
                if (stop.waitFor(30.0))
                    stoppedEarly = true;
            }
            finished = true;
        });
        EXPECT_TRUE(thread.joinable());
        ASSERT_TRUE(test::waitUntil([&] { return turns.load() == 1; }));
        const auto names = test::threadNames();
        EXPECT_NE(std::find(names.begin(), names.end(), "StopTest"), names.end());
        std::thread([&] { thread.requestStop(); }).join(); // from another thread
        ASSERT_TRUE(test::waitUntil([&] { return finished.load(); }));
    }
    EXPECT_TRUE(stoppedEarly);
    EXPECT_EQ(turns, 1);
    EXPECT_LT(secondsSince(start), 10.0); // not the 30 s pause
}

TEST(StoppableThread, StopsWhenDestroyedAndKeepsShortPauses) {
    std::atomic<int> fullPauses{0};
    const auto start = SteadyClock::now();
    {
        StoppableThread thread;
        thread.start("Pauses", [&](StopToken stop) {
            while (!stop.waitFor(0.001))
                ++fullPauses;
        });
        ASSERT_TRUE(test::waitUntil([&] { return fullPauses.load() >= 3; }));
    } // the destructor requests the stop and joins
    EXPECT_LT(secondsSince(start), 10.0);
    const int after = fullPauses;
    EXPECT_GE(after, 3);
}

TEST(StoppableThread, ALongNameIsCutToWhatTheSystemKeeps) {
    std::atomic<bool> ran{false};
    StoppableThread thread;
    thread.start("AVeryLongThreadNameIndeed", [&](StopToken stop) {
        ran = true;
        stop.waitFor(30.0);
    });
    ASSERT_TRUE(test::waitUntil([&] { return ran.load(); }));
    const auto names = test::threadNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "AVeryLongThread"), names.end());
}

TEST(StoppableThread, NeverStartedIsNotJoinable) {
    StoppableThread thread;
    EXPECT_FALSE(thread.joinable());
    thread.requestStop(); // harmless
}

} // namespace
} // namespace caplumina
