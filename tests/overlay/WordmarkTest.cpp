// The wordmark's geometry, passes and texture, on a recording canvas.

#include "overlay/Wordmark.h"

#include "overlay/SubtitleTextView.h"
#include "support/Fakes.h"
#include "support/OverlayFakes.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace caplumina {
namespace {

using test::RecordingCanvas;

// The colour is left to the drawing context, so one title can be drawn several times in different
// colours: the pass tests below find the same line filled with a base tone, a light tone and a
// dark tone.
AttributedText title(const std::string& s) {
    TextAttributes a;
    a.font = Font{"", 44};
    a.foregroundFromContext = true;
    a.kerning = 4.0;
    return AttributedText(s, a);
}

// Returns a view in brand mode that is attached to no platform view; the tests call draw() on it
// directly. The phase decides whether a sheen is drawn: below 0.45 there is one, so tests of the
// still parts pass 0.5 or more.
std::unique_ptr<SubtitleTextView> brandView(double phase, const std::string& text = "CAPLUMINA") {
    auto v = std::make_unique<SubtitleTextView>();
    v->layers = {title(text)};
    v->brandMode = true;
    v->brandPhase = phase;
    return v;
}

// The fake's glyph box for nine letters is (1, −2, 270, 34); centred in 612 × 97
// it lies at (171, 31.5, 270, 34), middle 48.5.
constexpr Rect kBox{171, 31.5, 270, 34};
// The middle of kBox, 31.5 + 34 / 2, which is also half the 97 high bounds. Rules and finials are
// placed around it.
constexpr double kMid = 48.5;

// A rule gets half the space the word leaves, less 46, capped at 130, and is drawn only when
// longer than 24. For 612 that is 171 − 46 = 125; for 2000 it would be 819 and becomes 130; for
// 320 it is 25 − 46 = −21, which ruleLength returns unclamped, so the caller has to test the
// length before drawing.
TEST(WordmarkRules, LengthAndClamps) {
    struct Case {
        double bounds;
        double len;
        bool drawn;
    } cases[] = {
        {612, 125, true},  // (612 − 270) / 2 − 46
        {2000, 130, true}, // at most 130
        {410, 24, false},  // exactly 24 is not enough
        {412, 25, true},   {320, -21, false},
    };
    for (const Case& k : cases) {
        // The 270 passed here is the width of the fake's glyph box, so the computed length and the
        // drawing below speak of the same word. Rules and finials come or go together: four
        // gradients and two diamonds, or none.
        EXPECT_DOUBLE_EQ(wordmark::ruleLength(k.bounds, 270), k.len);
        RecordingCanvas canvas;
        brandView(0.5)->draw(canvas, {0, 0, k.bounds, 97});
        EXPECT_EQ(canvas.named("gradientInRect").size(), k.drawn ? 4u : 0u) << k.bounds;
        EXPECT_EQ(canvas.named("fillPath").size(), k.drawn ? 2u : 0u) << k.bounds;
    }
}

// Each side has a dark bar 3.6 high and over it a white rule 1.5 high, both centred on kMid, so
// 1.05 of the dark shows above and below the white. Both fade to transparent away from the word.
TEST(WordmarkRules, BarsRulesAndFinialsBesideTheWord) {
    RecordingCanvas canvas;
    brandView(0.5)->draw(canvas, {0, 0, 612, 97});
    const auto g = canvas.named("gradientInRect");
    ASSERT_EQ(g.size(), 4u);
    // The rule stops 34 short of the word. With kBox starting at 171 it begins at 171 − 34 − 125 =
    // 12, and the right one ends at 441 + 34 + 125 = 600, leaving 12 to the edge on both sides.
    // That 34 + 12 is the 46 taken off in ruleLength.
    const double left = kBox.minX() - 34 - 125;
    const double right = kBox.maxX() + 34;
    EXPECT_EQ(g[0].rect, (Rect{left, kMid - 1.8, 125, 3.6}));
    EXPECT_EQ(g[0].a, Color::white(0, 0));
    EXPECT_EQ(g[0].b, Color::white(0, 0.55));
    EXPECT_EQ(g[1].rect, (Rect{left, kMid - 0.75, 125, 1.5}));
    EXPECT_EQ(g[1].a, Color::white(1, 0));
    EXPECT_EQ(g[1].b, Color::white(1, 0.85)); // brightest next to the word
    // On the right the colours swap ends, since this rule starts at the word: the opaque end is
    // now the first colour.
    EXPECT_EQ(g[2].rect, (Rect{right, kMid - 1.8, 125, 3.6}));
    EXPECT_EQ(g[2].a, Color::white(0, 0.55));
    EXPECT_EQ(g[3].rect, (Rect{right, kMid - 0.75, 125, 1.5}));
    EXPECT_EQ(g[3].a, Color::white(1, 0.85));
    EXPECT_EQ(g[3].b, Color::white(1, 0));

    const auto f = canvas.named("fillPath");
    ASSERT_EQ(f.size(), 2u);
    // The finial sits in the middle of the 34 wide gap between rule and word, here at 171 − 17 =
    // 154. It is a closed diamond reaching 4.5 from its centre each way.
    const double cx = kBox.minX() - 17;
    EXPECT_EQ(
        f[0].path,
        (Path{{{cx, kMid + 4.5}, {cx + 4.5, kMid}, {cx, kMid - 4.5}, {cx - 4.5, kMid}}, true}));
    EXPECT_EQ(f[0].fill, Color::white(1, 0.92));
    EXPECT_TRUE(f[0].shadowed);
    EXPECT_EQ(f[1].path.points[0], (Point{kBox.maxX() + 17, kMid + 4.5}));
}

// The word is drawn five times: a wide dark outline, a shadowed base fill, a clip to the glyphs,
// then a light and a dark copy shifted opposite ways. The order matters, as the clip has to come
// before the face it confines and the outline has to lie beneath the fills.
TEST(WordmarkPasses, OutlineBaseAndFaceInOrder) {
    RecordingCanvas canvas;
    brandView(0.5)->draw(canvas, {0, 0, 612, 97});
    const auto lines = canvas.named("drawLine");
    ASSERT_EQ(lines.size(), 5u);
    // The text position is not the corner of kBox. The glyph box starts at (1, −2) from it, so the
    // offset is taken back: 171 − 1 = 170 and 31.5 + 2 = 33.5.
    const Point at{170, 33.5};
    EXPECT_EQ(lines[0].mode, TextDrawingMode::Stroke);
    EXPECT_EQ(lines[0].stroke, Color::white(0, 0.9));
    // The outline grows with the glyph height: 34 * 0.13 = 4.42, above the minimum of 3.2 checked
    // in the next test.
    EXPECT_DOUBLE_EQ(lines[0].lineWidth, 34 * 0.13);
    EXPECT_EQ(lines[0].textPosition, at);
    EXPECT_EQ(lines[1].mode, TextDrawingMode::Fill);
    EXPECT_EQ(lines[1].fill, Color::rgb(0.46, 0.49, 0.54));
    EXPECT_TRUE(lines[1].shadowed);
    EXPECT_EQ(lines[2].mode, TextDrawingMode::Clip);
    EXPECT_EQ(lines[3].fill, Color::rgb(0.93, 0.95, 0.98));
    EXPECT_EQ(lines[3].textPosition, (Point{at.x, at.y + 1.7}));
    EXPECT_EQ(lines[4].fill, Color::rgb(0.44, 0.47, 0.52));
    EXPECT_EQ(lines[4].textPosition, (Point{at.x, at.y - 1.7}));
    EXPECT_FALSE(lines[3].shadowed); // the base pass's shadow ended with its state
    // The face's dark ground, filled over the whole glyph box. named() picks out one kind of
    // operation, so this checks the fill's area and colour but not its place among the drawLine
    // calls.
    const auto rects = canvas.named("fillRect");
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].rect, kBox);
    EXPECT_EQ(rects[0].fill, Color::rgb(0.09, 0.10, 0.13));
    // An unbalanced save would leave the clip or shadow in force for whatever is drawn next on the
    // same canvas.
    EXPECT_EQ(canvas.saves, canvas.restores);
}

// At height 10 the outline would be 10 * 0.13 = 1.3, too thin, so 3.2 is used instead; the shift
// of the face copies likewise stops at 1.4, where height 34 gave 1.7.
TEST(WordmarkPasses, SmallGlyphsUseTheMinimumOutlineAndShift) {
    RecordingCanvas canvas;
    canvas.glyphHeight = 10;
    brandView(0.5)->draw(canvas, {0, 0, 612, 97});
    const auto lines = canvas.named("drawLine");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].lineWidth, 3.2);
    EXPECT_NEAR(lines[3].textPosition.y - lines[0].textPosition.y, 1.4, 1e-9);
}

TEST(WordmarkSheen, PresentOnlyDuringTheFirstNinePercentsOfTheCycle) {
    struct Case {
        double phase;
        std::optional<double> x0;
    } cases[] = {
        {0.0, kBox.minX() - 95},
        {0.1, kBox.minX() - 95 + 0.1 / 0.45 * (270 + 190)},
        {0.449, kBox.minX() - 95 + 0.449 / 0.45 * (270 + 190)},
        {0.45, std::nullopt},
        {0.5, std::nullopt},
        {0.99, std::nullopt},
    };
    for (const Case& k : cases) {
        RecordingCanvas canvas;
        brandView(k.phase)->draw(canvas, {0, 0, 612, 97});
        const auto s = canvas.named("linearGradient");
        ASSERT_EQ(s.size(), k.x0 ? 1u : 0u) << k.phase;
        if (!k.x0)
            continue;
        // The gradient runs from one corner of its strip to the opposite one, which makes the band
        // slanted. Both end stops are transparent, so it has no hard edges, and the blend adds its
        // light to the face instead of covering it.
        EXPECT_EQ(s[0].blend, BlendMode::PlusLighter);
        EXPECT_NEAR(s[0].from.x, *k.x0, 1e-9);
        EXPECT_EQ(s[0].from.y, kBox.minY());
        EXPECT_NEAR(s[0].to.x, *k.x0 + 95, 1e-9);
        EXPECT_EQ(s[0].to.y, kBox.maxY());
        ASSERT_EQ(s[0].stops.size(), 3u);
        EXPECT_EQ(s[0].stops[1], (GradientStop{0.5, Color::white(1, 0.75)}));
        EXPECT_EQ(s[0].stops[0].color.a, 0);
        EXPECT_EQ(s[0].stops[2].color.a, 0);
    }
}

// The exact values pin the generator and its seed; a change to either alters the texture and has
// to be made here too.
TEST(WordmarkTexture, GeneratorConstantsAndFixedSeed) {
    wordmark::HairlineRandom r;
    EXPECT_DOUBLE_EQ(r.next(), 0.45884802692222754);
    EXPECT_DOUBLE_EQ(r.next(), 0.25089491909116024);
    EXPECT_DOUBLE_EQ(r.next(), 0.8839133908697003);
    EXPECT_DOUBLE_EQ(r.next(), 0.2066593889391058);

    // Each stroke uses four numbers in a fixed order: tone, alpha, width and the step to the next
    // stroke. Drawing them in another order changes every stroke. With the four values above, the
    // first has alpha 0.0801 and width 1.2955, and the second starts 1.6546 further right.
    const auto lines = wordmark::hairlines(kBox);
    ASSERT_FALSE(lines.empty());
    // Strokes lean by twice the box height, 68 here. The first therefore starts 68 left of the box
    // and reaches the box's left edge at the far side, so the slant leaves no bare corner at the
    // start of the word.
    EXPECT_EQ(lines[0].from, (Point{kBox.minX() - 68, kBox.minY()}));
    EXPECT_EQ(lines[0].to, (Point{kBox.minX(), kBox.maxY()}));
    EXPECT_EQ(lines[0].white, 0); // 0.4588 is not above 0.55
    EXPECT_DOUBLE_EQ(lines[0].alpha, 0.25089491909116024 * 0.12 + 0.05);
    EXPECT_DOUBLE_EQ(lines[0].width, 0.8839133908697003 * 0.9 + 0.5);
    EXPECT_DOUBLE_EQ(lines[1].from.x, kBox.minX() - 68 + 0.2066593889391058 * 2.2 + 1.2);
    bool white = false, dark = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LT(lines[i].from.x, kBox.maxX());
        EXPECT_DOUBLE_EQ(lines[i].to.x - lines[i].from.x, 2 * kBox.height);
        // These bounds follow from random numbers between 0 and 1: alpha 0.05 to 0.05 + 0.12,
        // width 0.5 to 0.5 + 0.9, and below the step 1.2 to 1.2 + 2.2.
        EXPECT_GE(lines[i].alpha, 0.05);
        EXPECT_LE(lines[i].alpha, 0.17);
        EXPECT_GE(lines[i].width, 0.5);
        EXPECT_LE(lines[i].width, 1.4);
        (lines[i].white == 1 ? white : dark) = true;
        if (i > 0) {
            const double step = lines[i].from.x - lines[i - 1].from.x;
            EXPECT_GE(step, 1.2);
            EXPECT_LE(step, 3.4);
        }
    }
    EXPECT_TRUE(white && dark);
    // 3.4 is the largest step, so the last stroke has to start within that distance of the right
    // edge.
    EXPECT_GE(lines.back().from.x + 3.4, kBox.maxX()); // runs to the end of the word

    // Every draw starts from the same seed: the same strokes every frame.
    RecordingCanvas a, b;
    brandView(0.7)->draw(a, {0, 0, 612, 97});
    brandView(0.7)->draw(b, {0, 0, 612, 97});
    const auto sa = a.named("strokePath");
    const auto sb = b.named("strokePath");
    // Ties what the view strokes to what hairlines() returns, one path per stroke, so the checks
    // on the list above also hold for the drawing.
    ASSERT_EQ(sa.size(), lines.size());
    ASSERT_EQ(sa.size(), sb.size());
    for (std::size_t i = 0; i < sa.size(); ++i) {
        EXPECT_EQ(sa[i].path, sb[i].path);
        EXPECT_EQ(sa[i].stroke, Color::white(lines[i].white, lines[i].alpha));
        EXPECT_EQ(sa[i].lineWidth, lines[i].width);
    }
}

TEST(SubtitleTextViewDraw, LayersInOrderOrNothing) {
    RecordingCanvas none;
    SubtitleTextView empty;
    empty.brandMode = true; // brand mode without layers draws nothing
    empty.draw(none, {0, 0, 612, 97});
    EXPECT_TRUE(none.ops.empty());

    RecordingCanvas spaces;
    // Text with no visible glyphs has no box to build the wordmark around. The view gives up
    // before its first save, so not even the rules appear.
    brandView(0.1, "   ")->draw(spaces, {0, 0, 612, 97});
    EXPECT_TRUE(spaces.ops.empty());
    EXPECT_EQ(spaces.saves, 0);

    RecordingCanvas cue;
    SubtitleTextView v;
    // Outside brand mode the layers are drawn in vector order, each over the full bounds, so the
    // outline has to come before the fill.
    v.layers = {AttributedText("outline", {}), AttributedText("fill", {})};
    v.draw(cue, {0, 0, 552, 40});
    ASSERT_EQ(cue.ops.size(), 2u);
    EXPECT_EQ(cue.ops[0].text, "outline");
    EXPECT_EQ(cue.ops[1].text, "fill");
    EXPECT_EQ(cue.ops[1].rect, (Rect{0, 0, 552, 40}));
}

// On a canvas that keeps pictures the view draws the still wordmark once into
// pictures and later frames from them; only the sheen is drawn anew.
TEST(WordmarkPictures, LaterFramesComeFromThePicturesWithOnlyTheSheenDrawn) {
    RecordingCanvas canvas;
    canvas.keepsPictures = true;
    auto v = brandView(0.5);
    const Rect bounds{0, 0, 612, 97};

    v->draw(canvas, bounds);
    // The pictures are numbered as they are made: 1 holds what lies under the face, 2 the face,
    // and 3 the complete still frame. Making them leaves no other operations in canvas.ops.
    ASSERT_EQ(canvas.picturesMade, 3);
    ASSERT_EQ(canvas.ops.size(), 1u); // the still frame: one picture, nothing else
    EXPECT_EQ(canvas.ops[0].name, "drawPicture");
    EXPECT_EQ(canvas.ops[0].picture, 3);

    // Away from the sheen every frame is that picture again.
    for (double phase : {0.45, 0.7, 0.99}) {
        canvas.ops.clear();
        v->brandPhase = phase;
        v->draw(canvas, bounds);
        ASSERT_EQ(canvas.ops.size(), 1u) << phase;
        EXPECT_EQ(canvas.ops[0].picture, 3);
    }

    // With the sheen: what lies under the face, then the face inside the
    // glyph clip with the sheen added to it before the clip ends.
    RecordingCanvas plain; // the same frame from scratch, for the sheen's geometry
    brandView(0.2)->draw(plain, bounds);
    canvas.ops.clear();
    v->brandPhase = 0.2;
    // Saves are counted from here because making the pictures may already have added some; this
    // frame needs a single save, around the glyph clip.
    const int saves = canvas.saves;
    v->draw(canvas, bounds);
    EXPECT_EQ(canvas.picturesMade, 3);
    std::vector<std::string> names;
    for (const auto& o : canvas.ops)
        names.push_back(o.name);
    EXPECT_EQ(names, (std::vector<std::string>{"drawPicture", "drawLine", "drawPicture",
                                               "linearGradient"}));
    EXPECT_EQ(canvas.ops[0].picture, 1);
    // The clip is set again on the canvas itself, since the sheen is drawn live and would
    // otherwise light the whole strip and not just the letters.
    EXPECT_EQ(canvas.ops[1].mode, TextDrawingMode::Clip);
    EXPECT_EQ(canvas.ops[1].textPosition, (Point{170, 33.5}));
    EXPECT_EQ(canvas.ops[2].picture, 2);
    EXPECT_EQ(canvas.ops[3].blend, BlendMode::PlusLighter);
    const auto sheen = plain.named("linearGradient");
    ASSERT_EQ(sheen.size(), 1u);
    EXPECT_EQ(canvas.ops[3].from, sheen[0].from);
    EXPECT_EQ(canvas.ops[3].to, sheen[0].to);
    EXPECT_EQ(canvas.saves - saves, 1);
    EXPECT_EQ(canvas.saves, canvas.restores);
}

// A repaint of the sheen's band is drawn into a picture of that part, and the
// same phase over the same part (the next cycle's frame) comes from it.
TEST(WordmarkPictures, ARepaintOfTheBandIsKeptForItsPhase) {
    RecordingCanvas canvas;
    canvas.keepsPictures = true;
    auto v = brandView(0.2);
    const Rect bounds{0, 0, 612, 97};
    v->draw(canvas, bounds); // the whole view: the still's pictures, no frame kept
    ASSERT_EQ(canvas.picturesMade, 3);
    EXPECT_EQ(canvas.ops.size(), 4u);

    // The steps share one view and canvas, so their order counts. A kept band belongs to its phase
    // and its part together: phase 0.21 or part 2 makes a new picture, while going back to phase
    // 0.2 on part 1 finds picture 4 again. Without a shown part the frame is drawn from pictures 1
    // and 2 and nothing is kept.
    struct Step {
        const char* what;
        double phase;
        std::optional<int> part;
        int drawnPicture; // 0: drawn from the passes
        int picturesMade;
    } steps[] = {
        {"the band repainted: kept", 0.2, 1, 4, 4},
        {"the same again", 0.2, 1, 4, 4},
        {"the next phase: kept too", 0.21, 1, 5, 5},
        {"the first phase again", 0.2, 1, 4, 5},
        {"the whole view repainted", 0.2, std::nullopt, 0, 5},
        {"another part: kept anew", 0.2, 2, 6, 6},
        {"the sheen away", 0.5, 1, 3, 6},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        canvas.ops.clear();
        canvas.shownPart = step.part;
        v->brandPhase = step.phase;
        v->draw(canvas, bounds);
        EXPECT_EQ(canvas.picturesMade, step.picturesMade);
        if (step.drawnPicture) {
            ASSERT_EQ(canvas.ops.size(), 1u);
            EXPECT_EQ(canvas.ops[0].picture, step.drawnPicture);
        } else {
            EXPECT_EQ(canvas.ops.size(), 4u); // back, clip, face, sheen
        }
    }
}

// All three pictures are made anew together or not at all. Each step builds on the state left by
// the one before, so the "nothing changed" steps show that a remake also records the new bounds,
// surface and title.
TEST(WordmarkPictures, RemadeWhenTheBoundsTitleOrSurfaceChange) {
    RecordingCanvas canvas;
    canvas.keepsPictures = true;
    auto v = brandView(0.6);
    Rect bounds{0, 0, 612, 97};
    struct Step {
        const char* what;
        std::function<void()> change;
        bool remade;
    } steps[] = {
        {"first draw", [] {}, true},
        {"nothing changed", [] {}, false},
        {"sheen phase", [&] { v->brandPhase = 0.1; }, false},
        {"resized",
         [&] {
             bounds = {0, 0, 700, 120};
         },
         true},
        {"surface (size or pixel density)", [&] { canvas.surface = 1; }, true},
        {"title", [&] { v->layers = {title("OTHER")}; }, true},
        {"nothing changed again", [] {}, false},
    };
    for (Step& step : steps) {
        step.change();
        const int before = canvas.picturesMade;
        v->draw(canvas, bounds);
        EXPECT_EQ(canvas.picturesMade - before, step.remade ? 3 : 0) << step.what;
    }
}

// A cue's layers are drawn once into a picture, which later repaints reuse
// until the layers, the bounds or the surface change.
TEST(CuePictures, RepaintsOfTheSameCueCompositeOnePicture) {
    RecordingCanvas canvas;
    canvas.keepsPictures = true;
    SubtitleTextView v;
    v.layers = {AttributedText("outline", {}), AttributedText("fill", {})};
    Rect bounds{0, 0, 552, 40};
    // A cue needs one picture, unlike the wordmark's three. Changing a layer's text or removing a
    // layer must count as a change, or the old cue would stay on screen.
    struct Step {
        const char* what;
        std::function<void()> change;
        bool remade;
    } steps[] = {
        {"first draw", [] {}, true},
        {"nothing changed", [] {}, false},
        {"other text", [&] { v.layers[1] = AttributedText("other", {}); }, true},
        {"other style", [&] { v.layers.pop_back(); }, true},
        {"resized", [&] { bounds = {0, 0, 552, 80}; }, true},
        {"surface (size or pixel density)", [&] { canvas.surface = 1; }, true},
        {"nothing changed again", [] {}, false},
    };
    for (Step& step : steps) {
        step.change();
        const int before = canvas.picturesMade;
        canvas.ops.clear();
        v.draw(canvas, bounds);
        EXPECT_EQ(canvas.picturesMade - before, step.remade ? 1 : 0) << step.what;
        ASSERT_EQ(canvas.ops.size(), 1u) << step.what;
        EXPECT_EQ(canvas.ops[0].name, "drawPicture") << step.what;
    }
    canvas.ops.clear();
    // The picture of the last cue still matches the bounds and surface here, so the empty layers
    // must be noticed before it is reused.
    v.layers.clear(); // nothing to show: nothing drawn, nothing kept
    v.draw(canvas, bounds);
    EXPECT_TRUE(canvas.ops.empty());
}

TEST(WordmarkPictures, ACanvasWithoutPicturesGetsEveryPassEveryFrame) {
    RecordingCanvas canvas; // keeps no pictures
    auto v = brandView(0.1);
    for (int frame = 0; frame < 2; ++frame) {
        canvas.ops.clear();
        v->draw(canvas, {0, 0, 612, 97});
        EXPECT_EQ(canvas.named("drawLine").size(), 5u);
        EXPECT_EQ(canvas.named("linearGradient").size(), 1u);
        EXPECT_TRUE(canvas.named("drawPicture").empty());
    }
}

// A redraw is needed when the old or the new phase is below 0.45. Going from 0.44 to 0.46 still
// asks for one, because the last sheen would otherwise stay visible; going from 0.55 to 0.95 does
// not.
TEST(WordmarkPictures, RedrawIsAskedForOnlyWhenTheFrameChanges) {
    SubtitleTextView v;
    auto view = std::make_unique<test::FakeView>(Rect{});
    // The reference is taken before the move: attach() receives the pointer, and the test goes on
    // watching the same object through it.
    test::FakeView& seen = *view;
    v.attach(std::move(view));
    v.layers = {title("CAPLUMINA")};
    v.brandMode = true;
    v.brandPhase = 0.5;
    struct Case {
        double phase;
        bool redraw;
    } cases[] = {
        {0.55, false},                             // no sheen before or after: the same frame
        {0.95, false}, {0.0, true},                // the sheen enters
        {0.05, true},  {0.44, true}, {0.46, true}, // it leaves: one more frame without it
        {0.6, false},  {0.6, false},
    };
    for (const Case& k : cases) {
        const int before = seen.displayRequests;
        v.setBrandPhase(k.phase);
        // The phase is stored even when no redraw is asked for; the next call compares against it.
        EXPECT_DOUBLE_EQ(v.brandPhase, k.phase);
        EXPECT_EQ(seen.displayRequests - before, k.redraw ? 1 : 0) << k.phase;
    }
    v.brandMode = false; // cues draw no sheen
    const int before = seen.displayRequests;
    v.setBrandPhase(0.1);
    EXPECT_EQ(seen.displayRequests, before);
}

TEST(WordmarkPictures, OnceDrawnOnlyTheSheensOldAndNewPlacesAreRedrawn) {
    SubtitleTextView v;
    auto view = std::make_unique<test::RectRecordingView>(Rect{0, 22, 612, 97});
    test::RectRecordingView& seen = *view;
    v.attach(std::move(view));
    v.layers = {title("CAPLUMINA")};
    v.brandMode = true;
    v.brandPhase = 0.6;

    v.setBrandPhase(0.1); // nothing drawn yet: the whole view
    EXPECT_EQ(seen.displayRequests, 1);
    EXPECT_TRUE(seen.rects.empty());

    RecordingCanvas canvas;
    canvas.keepsPictures = true;
    v.draw(canvas, {0, 0, 612, 97});
    // The draw above fixed where the word lies, so the view can now name the area that changes and
    // need not repaint everything.
    v.setBrandPhase(0.2);
    ASSERT_EQ(seen.rects.size(), 1u);
    const Rect a = wordmark::sheenArea({{1, -2, 270, 34}, {170, 33.5}, kBox}, 0.1);
    const Rect b = wordmark::sheenArea({{1, -2, 270, 34}, {170, 33.5}, kBox}, 0.2);
    // The sheen moves right, so the joined area runs from the old band's left edge to the new
    // one's right edge. At phase 0.1 the band would begin at 164.05 and is clamped to 171 − 2 =
    // 169; at 0.2 it ends at about 389.61.
    EXPECT_EQ(seen.rects[0], (Rect{a.minX(), a.minY(), b.maxX() - a.minX(), a.height}));
    // The band spans its gradient's strip across the box, with a margin.
    const double x0 = kBox.minX() - 95 + 0.2 / 0.45 * (270 + 190);
    // The gradient's edges stand at right angles to its slanted direction, so over the 34 high box
    // they lean out by 34 * 34 / 95 = 12.17 beyond the 95 wide strip. The 2 is the margin.
    EXPECT_NEAR(b.minX(), x0 - 34.0 * 34 / 95 - 2, 1e-9);
    EXPECT_NEAR(b.maxX(), x0 + 95 + 34.0 * 34 / 95 + 2, 1e-9);
    EXPECT_EQ(b.minY(), kBox.minY() - 2);
    EXPECT_EQ(b.height, kBox.height + 4);
    // Clamped to the word at its ends; none once the sheen has gone.
    EXPECT_LE(wordmark::sheenArea({{}, {}, kBox}, 0.0).minX(), kBox.minX() - 2 + 1e-9);
    EXPECT_GE(wordmark::sheenArea({{}, {}, kBox}, 0.0).minX(), kBox.minX() - 2 - 1e-9);
    EXPECT_EQ(wordmark::sheenArea({{}, {}, kBox}, 0.45).width, 0);

    v.setBrandPhase(0.5); // the sheen leaves: its last place is cleared
    ASSERT_EQ(seen.rects.size(), 2u);
    EXPECT_EQ(seen.rects[1], b);

    // Resized or retitled since the pictures were made: the whole view again.
    seen.setFrame({0, 22, 700, 97});
    v.setBrandPhase(0.3);
    EXPECT_EQ(seen.rects.size(), 2u);
    // The count includes requests for a part: one whole view, two parts, and now the whole view
    // again, as the 700 wide frame no longer matches the 612 that was drawn.
    EXPECT_EQ(seen.displayRequests, 4);
}

} // namespace
} // namespace caplumina
