// When the tick is due: the next cue change of a track, and the next tick's
// time from what a tick saw (cue boundaries at the rate, the status line's
// next second, a hint's end, the sheen's frames and its next sweep, the net).

#include "core/TickSchedule.h"

#include "core/CueLookup.h"

#include <gtest/gtest.h>

namespace caplumina {
namespace {

std::vector<double> startsOf(const std::vector<Cue>& cues) {
    std::vector<double> starts;
    for (const Cue& c : cues)
        starts.push_back(c.start);
    return starts;
}

TEST(TickSchedule, NextCueChangeIsTheNextStartOrAnEndOfACueOnNow) {
    const std::vector<Cue> cues = {
        {10.0, 12.0, "a"}, {11.0, 11.5, "b"}, {14.0, 20.0, "c"}, {15.0, 16.0, "d"},
        {15.0, 15.5, "e"}, {16.5, 17.0, "f"}, {17.5, 18.0, "g"}, {18.5, 19.0, "h"},
    };
    const std::vector<double> starts = startsOf(cues);
    struct Case {
        double t;
        std::optional<double> next;
    } cases[] = {
        {0.0, 10.0},          // before the first cue
        {10.0, 11.0},         // at a start: the next start
        {11.2, 11.5},         // an overlapping cue ends before the next start
        {11.5, 11.5},         // at an end the cue still shows: gone just after
        {11.6, 12.0},         // the longer one's end
        {12.5, 14.0},         // between cues
        {15.2, 15.5},         // two cues starting together, the shorter ends first
        {16.2, 16.5},         // "c" runs to 20, but the next start comes first
        {19.2, 20.0},         // "c" is still on, though four cues began after it
        {20.0, 20.0},         // at its end
        {25.0, std::nullopt}, // after the last
    };
    const CueEnds ends(cues);
    for (const auto& k : cases)
        EXPECT_EQ(nextCueChange(cues, starts, ends, k.t), k.next) << "t " << k.t;
    EXPECT_EQ(nextCueChange({}, {}, CueEnds(), 3.0), std::nullopt);
}

// The next change named is never later than where cuesOnAt() first answers
// otherwise, and is where it does.
TEST(TickSchedule, NextCueChangeIsNeverLaterThanTheLookupsChange) {
    const std::vector<Cue> cues = {
        {1.0, 3.0, "a"}, {2.0, 2.5, "b"}, {2.5, 4.0, "c"}, {6.0, 6.0, "d"}, {7.0, 9.0, "e"}};
    const std::vector<double> starts = startsOf(cues);
    const CueEnds ends(cues);
    const auto onAt = [&](double t) {
        std::vector<std::size_t> on;
        cuesOnAt(cues, starts, ends, t, on);
        return on;
    };
    constexpr double kStep = 1.0 / 64; // exact in binary: the steps land on the boundaries
    for (double t = 0; t < 10; t += kStep) {
        const auto next = nextCueChange(cues, starts, ends, t);
        const std::vector<std::size_t> now = onAt(t);
        double u = t + kStep;
        while (u < 11 && onAt(u) == now)
            u += kStep;
        if (u >= 11)
            continue; // nothing changes any more
        ASSERT_TRUE(next) << "t " << t;
        EXPECT_GE(*next, t);
        // A start shows at `u`; an end is gone just after `u - kStep`.
        EXPECT_LE(*next, u) << "t " << t;
        for (std::size_t i : now)
            EXPECT_LE(*next, cues[i].end) << "t " << t;
    }
}

TickOutlook still(double now) {
    TickOutlook o;
    o.now = now;
    return o;
}

TickOutlook following(double now, double position, double rate) {
    TickOutlook o;
    o.now = now;
    o.position = position;
    o.rate = rate;
    return o;
}

TEST(TickSchedule, NextTickIsTheFirstMomentThePictureCanChange) {
    struct Case {
        const char* name;
        TickOutlook outlook;
        double at;
    };
    const auto with = [](TickOutlook o, auto change) {
        change(o);
        return o;
    };
    const Case cases[] = {
        {"nothing moves: the net", following(100, 12.3, 0), 100.5},
        {"the wordmark without its panel on screen", still(100), 100.5},
        {"the status line's next second", following(100, 12.75, 1), 100.25},
        {"its next second at 1.5x", following(100, 12.25, 1.5), 100.5},
        {"a position below zero shows 00:00 until 1", following(100, -0.5, 1), 100.5},
        {"a cue change before the next second",
         with(following(100, 12.2, 1), [](auto& o) { o.untilCueChange = 0.3; }), 100.301},
        {"a cue change at 2x and a scale of 1.25",
         with(following(100, 12.0, 2), [](auto& o) { o.scale = 1.25, o.untilCueChange = 0.5; }),
         100.201},
        {"a cue change due now",
         with(following(100, 12.2, 1), [](auto& o) { o.untilCueChange = 0; }), 100.001},
        {"a cue change while paused waits for the source",
         with(following(100, 12.2, 0), [](auto& o) { o.untilCueChange = 0.1; }), 100.5},
        {"a cue change beyond the net",
         with(following(100, 12.0, 0.5), [](auto& o) { o.untilCueChange = 4; }), 100.5},
        {"a hint ends just before",
         with(following(100, 12.0, 0), [](auto& o) { o.hintUntil = 100.2; }), 100.201},
        {"the source's question to the player unanswered by then",
         with(following(100, 12.0, 1), [](auto& o) { o.sourceChangesAt = 100.2; }), 100.2},
        {"a hint ended long ago", with(still(100), [](auto& o) { o.hintUntil = 90; }), 100.5},
        {"listening: every frame",
         with(following(100, 12.0, 1), [](auto& o) { o.everyFrame = true; }), 100.05},
        {"the sheen sweeping: its next frame", with(still(101.0), [](auto& o) { o.sheen = true; }),
         101.05},
        {"the sheen's last frame takes the band off at 2.25 s",
         with(still(102.23), [](auto& o) { o.sheen = true; }), 102.25},
        {"the sheen away: the next sweep", with(still(104.7), [](auto& o) { o.sheen = true; }),
         105.0},
        {"the sheen away, the next sweep beyond the net",
         with(still(103.0), [](auto& o) { o.sheen = true; }), 103.5},
        {"the sheen's frames on a grid: a late tick's next frame",
         with(still(101.013), [](auto& o) { o.sheen = true; }), 101.05},
        {"the sweep ending as the tick runs: its frame takes the band off",
         with(still(102.25 - 1e-12), [](auto& o) { o.sheen = true; }), 102.75},
        {"the sheen's first frame of a cycle", with(still(105.0), [](auto& o) { o.sheen = true; }),
         105.05},
    };
    for (const Case& k : cases)
        EXPECT_NEAR(nextTickAt(k.outlook), k.at, 1e-9) << k.name;
}

// The wordmark's phase is the start of the frame on the cycle's grid, the same
// in every cycle (its frames are kept and drawn again), and below one.
TEST(TickSchedule, BrandPhaseIsTheFrameOnTheCyclesGrid) {
    const struct {
        double now, phase;
    } cases[] = {
        {1003.75, 0.75}, {1010.55, 0.11},     {1010.5499, 0.10}, {123456.789, 0.35},
        {1005.0, 0.0},   {1004.999999, 0.99}, {0.0, 0.0},        {1010.049, 0.0},
    };
    for (const auto& k : cases) {
        EXPECT_NEAR(brandPhaseAt(k.now), k.phase, 1e-12) << k.now;
        for (double cycles : {1.0, 7.0, 2000.0})
            EXPECT_EQ(brandPhaseAt(k.now + 5.0 * cycles), brandPhaseAt(k.now)) << k.now;
    }
}

TEST(TickSchedule, AtLeastAMillisecondAheadAndNoLaterThanTheNet) {
    for (double now : {0.0, 1000.0, 123456.789}) {
        for (double until : {-1.0, 0.0, 0.5, 1e9}) {
            TickOutlook o = following(now, 3.0, 1);
            o.untilCueChange = until;
            o.hintUntil = now + until;
            o.sheen = true;
            const double at = nextTickAt(o);
            EXPECT_GE(at, now + 0.001 - 1e-9) << now << " " << until;
            EXPECT_LE(at, now + kLongestRest) << now << " " << until;
        }
    }
}

} // namespace
} // namespace caplumina
