// Building the panel: initial frame, saved frames, views, settings, callbacks.

#include "core/Controller.h"
#include "overlay/PanelBackdropView.h"
#include "overlay/SubtitlePanel.h"
#include "overlay/SubtitleTextView.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

namespace caplumina {
namespace {

using test::FakePanelWindow;
using test::TestPlatform;

// The width is 42.5 % of the screen's width, rounded to a whole number, and the panel is centred
// using that rounded width: 1512 gives 643, then (1512 - 643) / 2 = 434.5. The bottom edge sits a
// tenth of the screen's height up, and the height is 125 whatever the screen. With no main screen
// the result equals that of a 1440 by 900 one.
TEST(BuildPanel, InitialFrameFollowsTheMainScreensSize) {
    struct Case {
        std::optional<Rect> screen;
        Rect panel;
    } cases[] = {
        {Rect{0, 0, 1440, 900}, {414, 90, 612, 125}},
        {Rect{0, 0, 1512, 982}, {434.5, 98.2, 643, 125}}, // 642.6 rounds to 643
        {std::nullopt, {414, 90, 612, 125}},
        // Only the size counts, not where the screen sits among the displays.
        {Rect{-1440, 300, 1440, 900}, {414, 90, 612, 125}},
        {Rect{0, 0, 1000, 700}, {287.5, 70, 425, 125}}, // 425 exactly
        {Rect{0, 0, 1010, 700}, {290.5, 70, 429, 125}}, // 429.25 rounds down
    };
    for (const Case& c : cases) {
        TestPlatform tp;
        // Must be set before the controller is made, because its constructor already places the
        // panel.
        tp.screens.main = c.screen;
        Controller ctl(tp.platform(), std::nullopt);
        const Rect f = tp.panel().frame();
        // x and y may be fractions, such as 98.2, so they are compared with a tolerance for
        // rounding; width and height are whole numbers and must match exactly.
        EXPECT_DOUBLE_EQ(f.x, c.panel.x);
        EXPECT_DOUBLE_EQ(f.y, c.panel.y);
        EXPECT_EQ(f.width, c.panel.width);
        EXPECT_EQ(f.height, c.panel.height);
        EXPECT_EQ(ctl.winW, c.panel.width);
        EXPECT_EQ(ctl.winH, 125);
    }
}

TEST(BuildPanel, ViewsSettingsAndStatusLineOnA1440Screen) {
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    FakePanelWindow& w = tp.panel();
    EXPECT_EQ(w.frame(), (Rect{414, 90, 612, 125}));
    EXPECT_EQ(w.level(), 101);
    EXPECT_EQ(w.alpha, 0.92);
    EXPECT_EQ(w.minSize, (Size{320, 90}));
    EXPECT_EQ(w.autosaveName, "CapluminaPanel");
    EXPECT_EQ(w.orderFronts, 1);
    EXPECT_EQ(c.panel->keyHandler.get(), &c);

    // backdrop, band, label, then the top block's band and label: back to front
    ASSERT_EQ(w.views.size(), 5u);
    EXPECT_EQ(w.views[3], c.topBand.get());
    EXPECT_TRUE(w.views[3]->hidden);
    EXPECT_EQ(w.views[4], &c.topLabel->view());
    // The status line is kept among the window's labels, so it is not one of the five views
    // counted above.
    ASSERT_EQ(w.labels.size(), 1u);
    const auto& backdrop = *w.views[0];
    EXPECT_EQ(&backdrop, &c.backdrop->view());
    EXPECT_EQ(backdrop.frame(), (Rect{0, 0, 612, 125}));
    EXPECT_TRUE(backdrop.autoresizes);
    // The backdrop starts out fully transparent rather than hidden, unlike the two bands.
    EXPECT_EQ(backdrop.alpha, 0);
    EXPECT_EQ(backdrop.style.background, Color::white(0.1, 0.22));
    EXPECT_EQ(backdrop.style.borderColor, Color::white(1, 0.45));
    EXPECT_EQ(backdrop.style.borderWidth, 1.5);
    EXPECT_EQ(backdrop.style.cornerRadius, 14);
    EXPECT_TRUE(backdrop.delegate.mouseEntered && backdrop.delegate.draggingEntered);

    const auto& band = *w.views[1];
    EXPECT_EQ(&band, c.band.get());
    // No cue has been rendered yet, so the band still has its starting frame.
    EXPECT_EQ(band.frame(), (Rect{0, 0, 10, 10}));
    EXPECT_TRUE(band.hidden);
    EXPECT_EQ(band.style.background, Color::white(0, 0.78));
    EXPECT_EQ(band.style.cornerRadius, 10);

    const auto& label = *w.views[2];
    EXPECT_EQ(&label, &c.label->view());
    // The label leaves 30 free below and 10 above: 125 - 30 - 10 = 85. The status line, from 4 to
    // 21, fits underneath without overlapping it.
    EXPECT_EQ(label.frame(), (Rect{0, 30, 612, 85}));
    EXPECT_TRUE(label.delegate.draw);
    EXPECT_FALSE(label.delegate.mouseEntered); // presses fall through and move the panel

    const auto& status = *w.labels[0];
    EXPECT_EQ(status.frame(), (Rect{0, 4, 612, 17}));
    EXPECT_TRUE(status.centered);
    EXPECT_EQ(status.fontSize, 12);
    EXPECT_FALSE(status.bold);
    EXPECT_EQ(status.color, Color::rgb(0.81, 0.91, 1.0));
}

TEST(BuildPanel, ASavedFrameWinsBeforeAnyViewIsMade) {
    TestPlatform tp;
    // Stored under the same name the panel uses for autosaving, and before construction, so the
    // controller's sizes and the views' frames all derive from it.
    tp.windows.savedFrames["CapluminaPanel"] = {50, 60, 900, 200};
    Controller c(tp.platform(), std::nullopt);
    EXPECT_EQ(tp.panel().frame(), (Rect{50, 60, 900, 200}));
    EXPECT_EQ(c.winW, 900);
    EXPECT_EQ(c.winH, 200);
    EXPECT_EQ(tp.panel().views[0]->frame(), (Rect{0, 0, 900, 200}));
    // The margins stay the same at the saved size: 200 - 30 - 10 = 160.
    EXPECT_EQ(c.label->view().frame(), (Rect{0, 30, 900, 160}));
    EXPECT_EQ(c.statusLabel->frame(), (Rect{0, 4, 900, 17}));
}

TEST(BuildPanel, ResizeNotificationFollowsTheFrameAndForcesARebuild) {
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    // Set by hand so that the last check can tell a text cleared by the resize from one that was
    // never there.
    c.curText = "x";
    tp.panel().setFrame({414, 90, 700, 150}, true); // as an edge drag would
    EXPECT_EQ(c.winW, 700);
    EXPECT_EQ(c.winH, 150);
    EXPECT_EQ(c.statusLabel->frame(), (Rect{0, 4, 700, 17}));
    EXPECT_FALSE(c.curText);
}

TEST(BuildPanel, PanelAlphaIsTheStoredOpacity) {
    TestPlatform tp;
    // Differs from the 0.92 seen when nothing is stored, so a panel that ignored the setting would
    // fail.
    tp.defaults.stored["PanelAlpha"] = 0.5;
    Controller c(tp.platform(), std::nullopt);
    EXPECT_EQ(tp.panel().alpha, 0.5);
}

} // namespace
} // namespace caplumina
