// Tall cues: the strip grows upward for them or sets them smaller, never
// past its screen and never touching the user's frame; and the strip is
// always found on some screen.

#include "core/Controller.h"
#include "core/TickLoop.h"
#include "overlay/CueFit.h"
#include "overlay/StripPlacement.h"
#include "overlay/SubtitleTextView.h"
#include "support/Fakes.h"

#include <cmath>
#include <gtest/gtest.h>

namespace caplumina {
namespace {

using test::TestPlatform;

TEST(CueFit, GrowsUpToTheRoomThenSetsTheCueSmaller) {
    // Three lines, each 1.2 × the size high: 28 points need 101 + 41 = 142.
    const auto threeLines = [](double size) { return Size{200, 3 * 1.2 * size}; };
    struct Case {
        const char* name;
        double userHeight;
        std::optional<double> room;
        CueFit fit;
    } cases[] = {
        {"fits the user's strip", 200, 700, {28, 200, {200, 3 * 1.2 * 28}}},
        {"grows to what it needs", 125, 700, {28, 142, {200, 3 * 1.2 * 28}}},
        {"exactly the room", 125, 142, {28, 142, {200, 3 * 1.2 * 28}}},
        {"no screen known: grows", 125, std::nullopt, {28, 142, {200, 3 * 1.2 * 28}}},
        // 130 of room: 25 points give 90 + 41 = 131, 24 give 87 + 41 = 128.
        {"set smaller where the screen ends", 125, 130, {24, 128, {200, 3 * 1.2 * 24}}},
        // 23 points need 83 + 41 = 124: the user's 125 stay.
        {"a room under the user's height counts as the user's",
         125,
         60,
         {23, 125, {200, 3 * 1.2 * 23}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(fitCue(threeLines, 28, k.userHeight, k.room), k.fit);
    }
    // Thirty lines do not fit 200 points even at 8: below that rather than
    // cut off, at the largest size that shows them whole (4: 144 + 41).
    const auto thirtyLines = [](double size) { return Size{200, 30 * 1.2 * size}; };
    EXPECT_EQ(fitCue(thirtyLines, 28, 90, 200), (CueFit{4, 185, {200, 30 * 1.2 * 4}}));
    const auto sixLines = [](double size) { return Size{200, 6 * 1.2 * size}; };
    EXPECT_EQ(fitCue(sixLines, 28, 90, 99), (CueFit{8, 99, {200, 6 * 1.2 * 8}})); // 58 + 41
    EXPECT_EQ(fitCue(sixLines, 28, 90, 98), (CueFit{7, 92, {200, 6 * 1.2 * 7}})); // 51 + 41
    // Past one point nothing is left to set smaller: the strip's top cuts it.
    const auto endless = [](double size) { return Size{200, 500 * 1.2 * size}; };
    EXPECT_EQ(fitCue(endless, 28, 90, 200).fontSize, 1);
    // The height never passes the room, whatever wraps at smaller sizes.
    const auto wraps = [](double size) { return Size{500, std::ceil(size * 20 / 500) * size}; };
    for (double room = 90; room < 400; room += 7) {
        const CueFit f = fitCue(wraps, 42, 90, room);
        EXPECT_LE(f.stripHeight, room);
        EXPECT_LE(cue_layout::stripHeightFor(f.text.height), room);
    }
}

TEST(StripPlacement, FramesMeetAScreenOrAreMovedOntoTheNearest) {
    const std::vector<Rect> screens{{0, 0, 1440, 876}, {1440, 0, 1920, 1080}};
    const Size min{320, 90};
    struct Case {
        const char* name;
        Rect frame;
        Rect kept;
    } cases[] = {
        {"on the first screen", {414, 90, 612, 125}, {414, 90, 612, 125}},
        {"across both", {1200, 90, 612, 125}, {1200, 90, 612, 125}},
        {"mostly off but a usable part on", {-500, 90, 612, 125}, {-500, 90, 612, 125}},
        {"a monitor unplugged", {2600, 1500, 612, 125}, {2600, 955, 612, 125}},
        {"far left", {-3000, 300, 612, 125}, {0, 300, 612, 125}},
        {"only a sliver shows", {1400, -120, 612, 125}, {1440, 0, 612, 125}},
        {"larger than its new screen", {5000, 0, 2500, 1200}, {1440, 0, 1920, 1080}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(strip_placement::keptOnScreen(k.frame, screens, min), k.kept);
    }
    EXPECT_EQ(strip_placement::keptOnScreen({5000, 5000, 612, 125}, {}, min),
              (Rect{5000, 5000, 612, 125})); // no screens known: left alone
    EXPECT_EQ(strip_placement::growthLimit({414, 90, 612, 125}, screens), 786);
    EXPECT_EQ(strip_placement::growthLimit({1600, 100, 612, 125}, screens), 980);
    EXPECT_EQ(strip_placement::growthLimit({9000, 100, 612, 125}, screens), std::nullopt);
    EXPECT_EQ(strip_placement::defaultFrame(Rect{0, 0, 1440, 900}), (Rect{414, 90, 612, 125}));
    EXPECT_EQ(strip_placement::defaultFrame(std::nullopt), (Rect{414, 90, 612, 125}));
}

struct Fixture {
    TestPlatform tp;
    std::unique_ptr<Controller> c;
    explicit Fixture(std::optional<Rect> saved = std::nullopt, long long bg = 0) {
        if (saved)
            tp.windows.savedFrames["CapluminaPanel"] = *saved;
        tp.defaults.stored["BGMode"] = bg;
        c = std::make_unique<Controller>(tp.platform(), std::nullopt);
    }
    test::FakePanelWindow& panel() { return tp.panel(); }
    test::FakeView& label() { return *tp.panel().views[2]; }
    test::FakeView& band() { return *tp.panel().views[1]; }
    double labelFont() const {
        return c->label->layers.back().runs.at(0).attributes.font->pointSize;
    }
};

TEST(StripGrowth, ATallCueGrowsTheStripUpwardAndTheFrameStaysTheUsers) {
    for (long long bg : {0LL, 1LL}) {
        SCOPED_TRACE(bg);
        Fixture f(std::nullopt, bg);
        const Rect user = f.panel().frame();
        ASSERT_EQ(user, (Rect{414, 90, 612, 125}));
        f.c->render("one\ntwo", false);
        EXPECT_EQ(f.panel().contentBounds().height, 125); // two lines fit as they are
        f.c->render("one\ntwo\nthree", false);
        // 3 × 33.6 = 100.8 → label 107, band top at 138, 4 points to spare.
        EXPECT_EQ(f.panel().contentBounds().height, 142);
        EXPECT_EQ(f.label().frame(), (Rect{30, 26, 552, 107}));
        EXPECT_LE(f.label().frame().maxY(), 142);
        if (bg == 1) {
            EXPECT_LE(f.band().frame().maxY(), 142);
        }
        EXPECT_EQ(f.labelFont(), 28);
        EXPECT_EQ(f.panel().frame(), user); // growing is not the user's frame
        EXPECT_EQ(f.tp.windows.savedFrames["CapluminaPanel"], user);
        EXPECT_EQ(f.c->winH, 125);
        f.c->render("", false);
        EXPECT_EQ(f.panel().contentBounds().height, 125); // back to the user's size
        f.c->render("one\ntwo\nthree", false);
        f.c->render(kWordmark, true);
        EXPECT_EQ(f.panel().contentBounds().height, 125);
    }
}

TEST(StripGrowth, AtTheTopOfTheScreenTheCueIsSetSmaller) {
    // The strip's top edge at the top of the visible area (876): no room to grow.
    Fixture f(Rect{414, 751, 612, 125});
    f.c->render("one\ntwo\nthree", false);
    EXPECT_EQ(f.panel().contentBounds().height, 125);
    EXPECT_LT(f.labelFont(), 28);
    EXPECT_LE(f.label().frame().maxY(), 125);
    // The same cue after the strip was dragged down has room again.
    f.panel().moveTo({414, 300});
    EXPECT_FALSE(f.c->curText);
    f.c->render("one\ntwo\nthree", false);
    EXPECT_EQ(f.labelFont(), 28);
    EXPECT_EQ(f.panel().contentBounds().height, 142);
    // A bigger font, Shift+Up and the preferences re-place it the same way.
    f.c->bumpFont(+14);
    f.c->render("one\ntwo", false);
    EXPECT_EQ(f.panel().contentBounds().height, std::ceil(2 * 1.2 * 42) + 41);
    f.c->resize(0, -30);
    f.c->render("one\ntwo", false);
    EXPECT_EQ(f.panel().frame().height, 95);
    EXPECT_EQ(f.panel().contentBounds().height, std::ceil(2 * 1.2 * 42) + 41);
}

TEST(StripPlacement, ARestoredFrameNoScreenShowsIsBroughtBack) {
    Fixture f(Rect{2600, 1500, 612, 125});
    EXPECT_EQ(f.panel().frame(), (Rect{828, 751, 612, 125}));
    EXPECT_EQ(f.c->winW, 612);
    // The screen it is on goes away while running.
    f.tp.screens.visible = {{-1920, 0, 1920, 1080}};
    f.tp.screens.changed();
    EXPECT_EQ(f.panel().frame(), (Rect{-612, 751, 612, 125}));
    EXPECT_FALSE(f.c->curText);
    // "Reset Strip Position": the first frame on the main screen, size too.
    f.c->resize(100, 50);
    f.c->menuResetPosition();
    EXPECT_EQ(f.panel().frame(), (Rect{414, 90, 612, 125}));
    EXPECT_EQ(f.c->winW, 612);
    EXPECT_EQ(f.c->winH, 125);
    EXPECT_EQ(f.c->statusLabel->frame(), (Rect{0, 4, 612, 17}));
    EXPECT_EQ(f.tp.windows.savedFrames["CapluminaPanel"], (Rect{414, 90, 612, 125}));
}

TEST(StripPlacement, FramesMovedOrResizedPastAnEdgeComeBackInside) {
    const std::vector<Rect> screens{{0, 40, 1440, 836}, {1440, 0, 1920, 1080}};
    const Size min{320, 90};
    using strip_placement::Fit;
    struct Case {
        const char* name;
        Rect frame;
        Fit fit;
        Rect kept;
    } cases[] = {
        {"inside", {414, 90, 612, 125}, Fit::Move, {414, 90, 612, 125}},
        {"across both screens", {1200, 90, 612, 125}, Fit::Move, {1200, 90, 612, 125}},
        {"dragged above the top", {414, 800, 612, 125}, Fit::Move, {414, 751, 612, 125}},
        {"dragged under the panel at the bottom",
         {414, 10, 612, 125},
         Fit::Move,
         {414, 40, 612, 125}},
        {"dragged off the left", {-200, 90, 612, 125}, Fit::Move, {0, 90, 612, 125}},
        {"above the top across both: only moved down",
         {1000, 800, 612, 125},
         Fit::Move,
         {1000, 751, 612, 125}},
        {"dragged far off", {-5000, 5000, 612, 125}, Fit::Move, {0, 751, 612, 125}},
        {"top edge pulled above the screen", {414, 90, 612, 900}, Fit::Cut, {414, 90, 612, 786}},
        {"right edge pulled past the last screen",
         {3000, 90, 612, 125},
         Fit::Cut,
         {3000, 90, 360, 125}},
        {"left edge pulled off, kept at the minimum",
         {-400, 90, 600, 125},
         Fit::Cut,
         {0, 90, 320, 125}},
        {"resized larger than the screen", {-10, 0, 1500, 1000}, Fit::Cut, {0, 40, 1440, 836}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(strip_placement::keptInside(k.frame, screens, min, k.fit), k.kept);
    }
    EXPECT_EQ(strip_placement::keptInside({5000, 5000, 612, 125}, {}, min, Fit::Move),
              (Rect{5000, 5000, 612, 125}));
}

TEST(StripPlacement, TheStripStaysInsideWhileDraggedAndResized) {
    Fixture f(std::nullopt);
    test::FakePanelWindow& w = f.panel();
    ASSERT_EQ(w.frame(), (Rect{414, 90, 612, 125}));
    // Each step of a drag upward: the strip stops at the top and follows the pointer back.
    for (double y : {300.0, 700.0, 900.0, 1200.0}) {
        w.setFrame({414, y, 612, 125}, true);
        w.didMove();
        EXPECT_EQ(w.frame(), (Rect{414, std::min(y, 751.0), 612, 125})) << y;
    }
    w.setFrame({414, 500, 612, 125}, true);
    w.didMove();
    EXPECT_EQ(w.frame(), (Rect{414, 500, 612, 125}));
    // The right edge pulled past the screen: cut at the edge, the size follows.
    w.setFrame({414, 500, 1400, 125}, true);
    EXPECT_EQ(w.frame(), (Rect{414, 500, 1026, 125}));
    EXPECT_EQ(f.c->winW, 1026);
    EXPECT_EQ(f.c->statusLabel->frame(), (Rect{0, 4, 1026, 17}));
    EXPECT_EQ(f.tp.windows.savedFrames["CapluminaPanel"], (Rect{414, 500, 1026, 125}));
}

} // namespace
} // namespace caplumina
