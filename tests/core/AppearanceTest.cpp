// Background style, opacity and text size: clamp, store, apply, hint.

#include "core/Controller.h"
#include "support/Fakes.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>

namespace caplumina {
namespace {

using test::TestPlatform;

// Fixture that builds a real controller on a fake platform, so a test can compare the field, the
// stored default, the panel and the status line after each call.
class AppearanceTest : public ::testing::Test {
protected:
    AppearanceTest() : c(tp.platform(), std::nullopt) {}
    std::string hint() const { return c.statusLabel->text(); }
    // Throws, and so fails the test, when the key was never written; std::get on the result
    // likewise fails on a value stored as another type.
    DefaultValue stored(const std::string& key) const { return tp.defaults.stored.at(key); }

    // Must stay declared before c, which is built from it and has to be destroyed first.
    TestPlatform tp;
    Controller c;
};

TEST_F(AppearanceTest, OpacityStepsTruncateThePercentage) {
    // From the registered 0.92: the third step lies just below 0.77 and reads 76.
    for (const char* text : {"Opacity 87%", "Opacity 82%", "Opacity 76%"}) {
        c.bumpAlpha(-0.05);
        EXPECT_EQ(hint(), text);
        EXPECT_EQ(std::get<double>(stored("PanelAlpha")), c.alpha);
        EXPECT_EQ(tp.panel().alpha, c.alpha);
    }
    // Repeats the three subtractions because EXPECT_EQ compares doubles exactly and 0.92 - 0.15
    // may round differently.
    EXPECT_EQ(c.alpha, 0.92 - 0.05 - 0.05 - 0.05);
}

TEST_F(AppearanceTest, OpacityClamps) {
    // The limits apply after the step: 0.05 + 0.05 = 0.10 gives 0.2, where clamping first would
    // give 0.25. NAN has to land on the lower limit, though std::clamp would pass it through.
    struct Case {
        double from, step, to;
        const char* text;
    } cases[] = {
        {0.2, -0.05, 0.2, "Opacity 20%"},  {0.97, 0.05, 1.0, "Opacity 100%"},
        {1.0, 0.05, 1.0, "Opacity 100%"},  {0.05, 0.05, 0.2, "Opacity 20%"}, // stored below range
        {3.0, -0.05, 1.0, "Opacity 100%"}, {NAN, 0.05, 0.2, "Opacity 20%"},
    };
    for (const auto& k : cases) {
        c.alpha = k.from;
        c.bumpAlpha(k.step);
        EXPECT_EQ(c.alpha, k.to) << k.from;
        EXPECT_EQ(hint(), k.text);
        EXPECT_EQ(tp.panel().alpha, k.to);
    }
}

TEST_F(AppearanceTest, OpacityDoesNotForceARedraw) {
    c.curText = "cue";
    c.bumpAlpha(0.05);
    EXPECT_EQ(c.curText, "cue");
}

TEST_F(AppearanceTest, FontSizeClampsStoresAndForcesARedraw) {
    // From 28.5 the field and the store keep 30.5; only the hint drops the fraction.
    struct Case {
        double from, step, to;
        const char* text;
    } cases[] = {
        {28, 2, 30, "Font size 30"},     {79, 2, 80, "Font size 80"},  {80, 2, 80, "Font size 80"},
        {12, -2, 12, "Font size 12"},    {13, -2, 12, "Font size 12"}, {100, 2, 80, "Font size 80"},
        {28.5, 2, 30.5, "Font size 30"}, {NAN, 2, 12, "Font size 12"},
    };
    for (const auto& k : cases) {
        c.fontSize = k.from;
        // Refilled on each pass, since the previous bumpFont emptied it and the check below would
        // then prove nothing.
        c.curText = "cue";
        c.bumpFont(k.step);
        EXPECT_EQ(c.fontSize, k.to) << k.from;
        EXPECT_EQ(std::get<double>(stored("FontSize")), k.to);
        EXPECT_FALSE(c.curText);
        EXPECT_EQ(hint(), k.text);
    }
}

TEST_F(AppearanceTest, BackgroundTogglesStoresAndSurvivesARestart) {
    c.curText = "cue";
    c.toggleBG();
    EXPECT_EQ(c.bgMode, 1);
    EXPECT_EQ(hint(), "Background: black band");
    EXPECT_EQ(std::get<long long>(stored("BGMode")), 1);
    EXPECT_FALSE(c.curText);
    c.toggleBG();
    EXPECT_EQ(c.bgMode, 0);
    EXPECT_EQ(hint(), "Background: transparent + outline");
    EXPECT_EQ(std::get<long long>(stored("BGMode")), 0);

    // Leaves 1 in the store, a value a fresh controller does not start with, so the second one can
    // only have read it back.
    c.toggleBG();
    Controller again(tp.platform(), std::nullopt);
    EXPECT_EQ(again.bgMode, 1);
}

TEST_F(AppearanceTest, BackgroundToggleFromHandEditedValues) {
    // Results follow (from + 1) % 2: -2 gives -1 % 2 = -1, still shown as the band. For LLONG_MAX
    // the sum is expected to wrap to an even number, giving 0; plain signed addition would be
    // undefined there.
    struct Case {
        long long from, to;
        const char* text;
    } cases[] = {
        {2, 1, "Background: black band"},
        {-1, 0, "Background: transparent + outline"},
        {-2, -1, "Background: black band"}, // remainder keeps the sign of the dividend
        {LLONG_MAX, 0, "Background: transparent + outline"},
    };
    for (const auto& k : cases) {
        c.bgMode = k.from;
        c.toggleBG();
        EXPECT_EQ(c.bgMode, k.to) << k.from;
        EXPECT_EQ(hint(), k.text);
    }
}

} // namespace
} // namespace caplumina
