// Offset nudges, rate steps, frame-rate presets and two-point calibration.

#include "core/Controller.h"
#include "support/Fakes.h"

#include <cmath>
#include <gtest/gtest.h>

namespace caplumina {
namespace {

using test::TestPlatform;

// Tests call the controller's commands directly and never run a tick, so what they check was set
// by the test itself or by the command. The hint is read back from the status label, where each
// command reports its result.
class TimingTest : public ::testing::Test {
protected:
    TimingTest() : c(tp.platform(), std::nullopt) {}
    std::string hint() const { return c.statusLabel->text(); }
    // Replaces what the source reports, without a tick: a mark made afterwards has to take its
    // position from the source. No value stands for a source with nothing playing.
    void at(std::optional<double> position) {
        tp.source->snap =
            SyncSnapshot{position, true, "Show", position ? "" : "Nothing is playing"};
    }
    /// Every command saves: saving clears the hold and a hint starts.
    void expectSavedAndHinted() {
        // Only means something if the test gave the hold a value beforehand, which is why callers
        // assign lastShownT before the command.
        EXPECT_FALSE(c.lastShownT);
        EXPECT_DOUBLE_EQ(c.hintUntil, tp.clock.now + 3.0);
    }

    // Declared before the controller, which is built from this platform and so must be constructed
    // after it and destroyed before it.
    TestPlatform tp;
    Controller c;
};

TEST_F(TimingTest, OffsetNudgesAccumulateWithoutBound) {
    struct Case {
        double step;
        const char* text;
    } steps[] = {
        {-0.5, "Timing offset -0.5s"}, {-1.0, "Timing offset -1.5s"}, {+0.1, "Timing offset -1.4s"},
        {+1.4, "Timing offset +0.0s"}, {+0.5, "Timing offset +0.5s"},
    };
    // The steps share one running offset: 0, -0.5, -1.5, -1.4, 0.0, +0.5. The fourth lands on zero
    // and must print with a plus sign.
    for (const auto& s : steps) {
        c.lastShownT = 10.0;
        // With the clock moved on, a hint end left over from the previous step would be a second
        // too early and fail the check.
        tp.clock.now += 1;
        c.bumpOffset(s.step);
        EXPECT_EQ(hint(), s.text);
        expectSavedAndHinted();
    }
    c.offset = 1e6;
    c.bumpOffset(0.5);
    EXPECT_EQ(hint(), "Timing offset +1000000.5s");
}

TEST_F(TimingTest, RateStepsClampToTheRange) {
    struct Case {
        double from, step, to;
        const char* text;
    } cases[] = {
        {1.0, 0.0005, 1.0005, "Rate 1.0005"},
        {1.0, -0.0005, 0.9995, "Rate 0.9995"},
        {1.0998, 0.0005, 1.1, "Rate 1.1000"},
        {1.1, 0.0005, 1.1, "Rate 1.1000"},
        {0.9, -0.0005, 0.9, "Rate 0.9000"},
        {0.87, 0.0005, 0.9, "Rate 0.9000"}, // after a calibration
        {1.15, -0.0005, 1.1, "Rate 1.1000"},
        {NAN, 0.0005, 0.9, "Rate 0.9000"},
    };
    for (const auto& k : cases) {
        c.scale = k.from;
        c.lastShownT = 1.0;
        c.bumpScale(k.step);
        EXPECT_DOUBLE_EQ(c.scale, k.to) << k.from;
        EXPECT_EQ(hint(), k.text);
        expectSavedAndHinted();
    }
}

TEST_F(TimingTest, FrameRatePresetsCycleInOrderAndComeBack) {
    const std::pair<double, const char*> expected[] = {
        {25.0 / 23.976, "Frame-rate ratio 1.0427 (23.976\u219225)"},
        {25.0 / 24.0, "Frame-rate ratio 1.0417 (24\u219225)"},
        {24.0 / 23.976, "Frame-rate ratio 1.0010 (23.976\u219224)"},
        {23.976 / 24.0, "Frame-rate ratio 0.9990 (24\u219223.976)"},
        {24.0 / 25.0, "Frame-rate ratio 0.9600 (25\u219224)"},
        {23.976 / 25.0, "Frame-rate ratio 0.9590 (25\u219223.976)"},
        {1.0, "Frame-rate ratio 1.000 original"},
    };
    c.offset = 1.25;
    c.scale = 1.03; // the cycle ignores the current rate
    // The index starts at 0, the original rate, so the first press selects preset 1 and the
    // seventh wraps from 6 back to 0. A preset replaces the rate and leaves the offset alone.
    for (int i = 0; i < 7; ++i) {
        c.lastShownT = 1.0;
        c.cycleFPS();
        EXPECT_EQ(c.scaleIdx, (i + 1) % 7);
        EXPECT_EQ(c.scale, expected[i].first);
        EXPECT_EQ(hint(), expected[i].second);
        EXPECT_EQ(c.offset, 1.25);
        expectSavedAndHinted();
    }
    EXPECT_EQ(c.scale, 1.0);
    // Pins the table's exact doubles, so a rounded ratio such as 1.0427 would fail here.
    EXPECT_EQ(c.scalePresets[1].first, 1.0427093760427095);
    EXPECT_EQ(c.scalePresets[3].first, 1.001001001001001);
    EXPECT_EQ(c.scalePresets[4].first, 0.999);
    EXPECT_EQ(c.scalePresets[6].first, 0.95904);
}

TEST_F(TimingTest, MarksNeedAPosition) {
    at(std::nullopt);
    for (int n : {1, 2}) {
        c.markPoint(n);
        EXPECT_EQ(hint(), "Not connected to the TV app \u2014 cannot calibrate");
    }
    EXPECT_TRUE(c.calPoints.empty());
}

TEST_F(TimingTest, FirstMarkRecordsPositionAndSubtitleTime) {
    c.scale = 1.001;
    c.offset = -2.0;
    at(754.6);
    c.lastShownT = 5.0;
    c.markPoint(1);
    // A mark pairs the raw position with the subtitle time in force at that moment: 754.6 * 1.001
    // - 2.0 = 753.3546. The hint shows the raw position with the fraction dropped, 12:34, where
    // the subtitle time would read 12:33.
    EXPECT_EQ(c.calPoints.at(1), (CalPoint{754.6, 754.6 * 1.001 - 2.0}));
    EXPECT_EQ(hint(),
              "\u2460 Marked first point at 12:34 \u2014 seek near the end, align, then press 2");
    EXPECT_EQ(c.lastShownT, 5.0); // nothing saved
    at(3725.0);
    c.markPoint(1); // the last first mark counts
    EXPECT_EQ(c.calPoints.at(1).v, 3725.0);
    EXPECT_EQ(hint(),
              "\u2460 Marked first point at 1:02:05 \u2014 seek near the end, align, then press 2");
}

TEST_F(TimingTest, SecondMarkWithoutFirst) {
    at(100.0);
    c.markPoint(2);
    EXPECT_EQ(hint(), "Align near the beginning first and press 1");
    EXPECT_EQ(c.calPoints.size(), 1u); // the second mark is kept
}

/// Marks (v1, t1) then (v2, t2), reaching each subtitle time with the offset
/// as a user aligning by hand would.
struct MarkCase {
    double v1, t1, v2, t2;
    bool accepted;
    // Compared only for accepted cases; in the others the hint carries the computed rate, if there
    // is one.
    double rate;
    std::string hint;
};

TEST_F(TimingTest, SecondMarkCalibratesOrExplainsWhyNot) {
    // The distance between marks counts in either direction and 30 s is enough, so 100 to 70.1
    // (29.9 s) is refused. The rate is checked after that.
    const MarkCase cases[] = {
        // the worked example: 1250 / 1200
        {100, 98, 1300, 1348, true, 1250.0 / 1200.0,
         "\u2713 Calibrated! rate 1.04167, offset -6.17s \u2014 saved"},
        // opposite order, same result
        {1300, 1348, 100, 98, true, 1250.0 / 1200.0,
         "\u2713 Calibrated! rate 1.04167, offset -6.17s \u2014 saved"},
        {100, 100, 130, 130, true, 1.0,
         "\u2713 Calibrated! rate 1.00000, offset +0.00s \u2014 saved"},
        {100, 100, 129.9, 129.9, false, 0, "Points too close \u2014 try again a few minutes apart"},
        {100, 100, 70.1, 70.1, false, 0, "Points too close \u2014 try again a few minutes apart"},
        // the rate bounds are accepted
        {0, 0, 1000, 850, true, 0.85,
         "\u2713 Calibrated! rate 0.85000, offset +0.00s \u2014 saved"},
        {0, 0, 1000, 1150, true, 1.15,
         "\u2713 Calibrated! rate 1.15000, offset +0.00s \u2014 saved"},
        {0, 10, 1000, 860, true, 0.85,
         "\u2713 Calibrated! rate 0.85000, offset +10.00s \u2014 saved"},
        {0, 0, 1000, 849, false, 0.849,
         "Computed rate 0.8490 looks wrong \u2014 realign both points"},
        {0, 0, 1000, 1151, false, 1.151,
         "Computed rate 1.1510 looks wrong \u2014 realign both points"},
        {0, 0, 1000, -1000, false, -1,
         "Computed rate -1.0000 looks wrong \u2014 realign both points"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.hint);
        c.calPoints.clear();
        c.scale = 1.0;
        // At rate 1 this offset makes the position v1 show subtitle time t1. In the first case the
        // offsets are -2 and then 48, giving the pairs (100, 98) and (1300, 1348): rate 1250 /
        // 1200, offset 98 - 100 * 1.04167 = -6.17. The first pair must keep its own subtitle time
        // when the offset changes for the second.
        c.offset = k.t1 - k.v1;
        at(k.v1);
        c.markPoint(1);
        c.offset = k.t2 - k.v2;
        at(k.v2);
        c.lastShownT = 1.0;
        const double offsetBefore = c.offset;
        c.markPoint(2);
        EXPECT_EQ(hint(), k.hint);
        if (k.accepted) {
            EXPECT_NEAR(c.scale, k.rate, 1e-12);
            // The new offset makes the line pass through the first mark.
            EXPECT_DOUBLE_EQ(c.offset, k.t1 - k.v1 * c.scale);
            EXPECT_TRUE(c.calPoints.empty());
            EXPECT_FALSE(c.lastShownT);
        } else {
            EXPECT_EQ(c.scale, 1.0);
            // A refusal leaves the user's manual alignment for the second point in place.
            EXPECT_EQ(c.offset, offsetBefore);
            EXPECT_EQ(c.calPoints.size(), 2u); // kept for realigning
            EXPECT_EQ(c.lastShownT, 1.0);
        }
    }
}

TEST_F(TimingTest, WorkedExampleIsExact) {
    c.offset = -2;
    at(100);
    c.markPoint(1);
    c.offset = 48;
    at(1300);
    c.markPoint(2);
    EXPECT_EQ(c.scale, 1.0416666666666667);
    EXPECT_EQ(c.offset, 98 - 100 * 1.0416666666666667);
}

TEST_F(TimingTest, ExactlyThirtySecondsApartIsEnough) {
    // 30.0 s in binary: 100 and 130 are exact, so the distance is exactly 30.
    at(100);
    c.markPoint(1);
    at(130);
    c.markPoint(2);
    EXPECT_TRUE(c.calPoints.empty());
    // rfind with start 0 can match only at the beginning, so this tests for a prefix.
    EXPECT_EQ(hint().rfind("\u2713 Calibrated!", 0), 0u);
}

TEST_F(TimingTest, AfterACalibrationTheSecondMarkAsksForTheFirstAgain) {
    at(100);
    c.markPoint(1);
    at(1300);
    c.markPoint(2);
    // The calibration used up both marks, so this one stands alone instead of pairing with a first
    // mark taken under the old rate.
    c.markPoint(2);
    EXPECT_EQ(hint(), "Align near the beginning first and press 1");
}

TEST_F(TimingTest, ScaleIndexIsOnlyMovedByThePresetCycle) {
    c.cycleFPS();
    c.bumpScale(0.0005);
    at(100);
    c.markPoint(1);
    at(1300);
    // Rate and offset did not change between the marks, so the calibration gives back the nudged
    // rate, about 1.0432. Neither it nor the nudge moves the index from 1, and the next press goes
    // on to preset 2.
    c.markPoint(2);
    EXPECT_EQ(c.scaleIdx, 1);
    c.cycleFPS();
    EXPECT_EQ(c.scale, 25.0 / 24.0);
}

} // namespace
} // namespace caplumina
