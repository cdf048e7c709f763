// The text layers, the render cache and the placement of label and band.

#include "core/Controller.h"
#include "overlay/SubtitleTextView.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

namespace caplumina {
namespace {

using test::TestPlatform;

// Checks what the controller builds and places for a piece of subtitle text, against a fake
// platform, so the numbers come from fake font metrics and not from real fonts. One group of tests
// reads the text layers straight from attributedLayers; the other calls render and then looks at
// the panel's views. A view's count of display requests tells whether render worked or found text
// and style unchanged. The fixture stores its settings before it builds the controller, so the
// controller starts with them in place. Views are found by their position in the panel, so a new
// or moved view shifts these indexes. Frames have y growing upwards: the bottom label sits at 26
// and top-placed text at larger values.
struct Fixture {
    TestPlatform tp;
    std::unique_ptr<Controller> c;
    explicit Fixture(long long bg = 0, double stroke = 7, double font = 28) {
        tp.defaults.stored["BGMode"] = bg;
        tp.defaults.stored["StrokeWidth"] = stroke;
        tp.defaults.stored["FontSize"] = font;
        c = std::make_unique<Controller>(tp.platform(), std::nullopt);
    }
    test::FakeView& label() { return *tp.panel().views[2]; }
    test::FakeView& band() { return *tp.panel().views[1]; }
    test::FakeView& topBand() { return *tp.panel().views[3]; }
    test::FakeView& topLabel() { return *tp.panel().views[4]; }
};

// The outline layer exists only for background style 0 with a stroke above zero: stroke 7 gives
// two layers there, while 0 and -3 give one, as do styles 1 and 2 with stroke 7.
TEST(AttributedLayers, LayerTableByStyle) {
    struct Case {
        long long bg;
        double stroke;
        std::size_t layers;
    } cases[] = {{0, 7, 2}, {0, 0, 1}, {0, -3, 1}, {1, 7, 1}, {1, 0, 1}, {2, 7, 1}};
    for (const Case& k : cases) {
        Fixture f(k.bg, k.stroke);
        const auto layers = f.c->attributedLayers("Hi\n\u4f60\u597d", false);
        // An assertion that stops the test, because back() on an empty list below would be
        // undefined.
        ASSERT_EQ(layers.size(), k.layers) << k.bg << " " << k.stroke;
        // The fill is last in the list whether or not an outline comes before it, so back() finds
        // it in both cases.
        const TextAttributes& fill = layers.back().runs.at(0).attributes;
        EXPECT_EQ(layers.back().string(), "Hi\n\u4f60\u597d");
        EXPECT_EQ(fill.foreground, Color::white(1, 1));
        EXPECT_FALSE(fill.strokeColor);
        EXPECT_EQ(fill.strokeWidth, 0);
        EXPECT_FALSE(fill.shadow);
        EXPECT_EQ(fill.paragraph->alignment, TextAlignment::Center);
        if (k.layers == 2) {
            const TextAttributes& outline = layers[0].runs.at(0).attributes;
            EXPECT_EQ(layers[0].string(), "Hi\n\u4f60\u597d"); // not upper-cased
            EXPECT_EQ(outline.strokeColor, Color::white(0, 1));
            EXPECT_EQ(outline.strokeWidth, 7);
            // The outline carries a stroke and no fill colour, the reverse of the fill layer,
            // which has a colour and a stroke width of 0.
            EXPECT_FALSE(outline.foreground);
            ASSERT_TRUE(outline.shadow);
            EXPECT_EQ(*outline.shadow, (Shadow{Color::white(0, 0.7), 2.5, {0, -1}}));
            EXPECT_EQ(outline.font, fill.font);
            EXPECT_EQ(outline.paragraph, fill.paragraph);
        }
    }
}

TEST(AttributedLayers, TitleLayerIsUpperCasedKernedAndTakesItsColourFromContext) {
    struct Case {
        double font;
        double title;
    } cases[] = {{28, 44}, {12, 40}, {60, 52}, {30.5, 46.5}};
    for (const Case& k : cases) {
        Fixture f(1, 0, k.font); // the background style does not matter for the title
        const auto layers = f.c->attributedLayers("Caplumina stra\u00dfe", true);
        ASSERT_EQ(layers.size(), 1u);
        EXPECT_EQ(layers[0].string(), "CAPLUMINA STRASSE");
        const TextAttributes& a = layers[0].runs.at(0).attributes;
        EXPECT_EQ(a.font->pointSize, k.title);
        EXPECT_EQ(a.kerning, 4.0);
        EXPECT_TRUE(a.foregroundFromContext);
        EXPECT_FALSE(a.foreground);
        EXPECT_EQ(a.paragraph->alignment, TextAlignment::Center);
    }
}

// The controller's own order of preference decides, not the order of the installed list: the
// condensed Helvetica wins though Futura is listed first, and Nimbus wins over a DejaVu listed
// before it. With nothing installed the system font has an empty family, bold for subtitles and
// black for the title. Title rows expect 44 points, the default 28 plus 16.
TEST(AttributedLayers, FontFallbacks) {
    struct Case {
        std::vector<std::string> installed;
        bool brand;
        Font expected;
    } cases[] = {
        {{}, false, {"", 28, FontWeight::Bold}},
        {{"PingFangSC-Semibold", "Noto Sans CJK SC"}, false, {"PingFangSC-Semibold", 28}},
        {{"Noto Sans CJK SC"}, false, {"Noto Sans CJK SC", 28, FontWeight::Semibold}},
        {{}, true, {"", 44, FontWeight::Black}},
        {{"Futura-Bold", "HelveticaNeue-CondensedBlack"},
         true,
         {"HelveticaNeue-CondensedBlack", 44}},
        {{"Futura-Bold", "Nimbus Sans Narrow"}, true, {"Futura-Bold", 44}},
        {{"DejaVu Sans Condensed", "Nimbus Sans Narrow"},
         true,
         {"Nimbus Sans Narrow", 44, FontWeight::Bold, true}},
        {{"DejaVu Sans Condensed"}, true, {"DejaVu Sans Condensed", 44, FontWeight::Bold, true}},
    };
    for (const Case& k : cases) {
        TestPlatform tp;
        // Set before the controller is built, so that it has this list from its start.
        tp.fonts.installed = k.installed;
        Controller c(tp.platform(), std::nullopt);
        const auto layers = c.attributedLayers("x", k.brand);
        EXPECT_EQ(*layers.back().runs.at(0).attributes.font, k.expected)
            << (k.installed.empty() ? "none" : k.installed[0]);
    }
}

TEST(Render, SameTextAndStyleTwiceDoesNothingTheSecondTime) {
    Fixture f;
    f.c->render("Hello there", false);
    const int displays = f.label().displayRequests;
    const Rect frame = f.label().frame();
    f.label().frame_ = {1, 2, 3, 4}; // a rebuild would move it back
    f.c->render("Hello there", false);
    EXPECT_EQ(f.label().displayRequests, displays);
    EXPECT_EQ(f.label().frame(), (Rect{1, 2, 3, 4}));

    // Any field of the style, or a reset of curText, makes it work again.
    f.c->winW = 700;
    f.c->render("Hello there", false);
    EXPECT_GT(f.label().displayRequests, displays);
    // The label is 60 narrower than the window: 700 gives 640, as the default 612 gives 552.
    EXPECT_EQ(f.label().frame().width, 640);
    // Puts back the old frame, 552 wide, so that a width of 640 below can only come from a new
    // layout.
    f.label().frame_ = frame;
    const int again = f.label().displayRequests;
    f.c->curText.reset();
    f.c->render("Hello there", false);
    EXPECT_GT(f.label().displayRequests, again);
    EXPECT_EQ(f.label().frame().width, 640);
    ASSERT_TRUE(f.c->curStyle);
    // Background style, font size, stroke width, window width and height, and the brand flag: the
    // values the cache compares besides the text.
    EXPECT_EQ(*f.c->curStyle, (RenderStyle{0, 28.0, 7.0, 700.0, 125.0, false}));
}

TEST(Render, StyleChangesEachRebuild) {
    Fixture f;
    f.c->render("Hi", false);
    int n = f.label().displayRequests;
    // Renders the same text again and reports whether the label was asked to redraw. It moves the
    // count forward each time, so every call is judged only against the one before it.
    auto changed = [&] {
        f.c->render("Hi", false);
        const bool did = f.label().displayRequests > n;
        n = f.label().displayRequests;
        return did;
    };
    f.c->bgMode = 1;
    EXPECT_TRUE(changed());
    f.c->fontSize = 30;
    EXPECT_TRUE(changed());
    f.c->strokeWidth = 3;
    EXPECT_TRUE(changed());
    f.c->winH = 140;
    EXPECT_TRUE(changed());
    // Nothing was changed since the last call, which shows that the redraws above came from the
    // style and not from calling render.
    EXPECT_FALSE(changed());
    f.c->render("Hi", true); // the brand flag is part of the style
    EXPECT_GT(f.label().displayRequests, n);
}

// The expected heights fit the text height rounded up plus 6: 33.6 gives 34 + 6 = 40, and two
// lines, 67.2, give 68 + 6 = 74. The band is the widest line plus 32, centred in 612: 11
// characters are 154, so 186 wide at x = (612 - 186) / 2 = 213. It starts 7 below the label and is
// 12 taller.
TEST(Render, LabelAndBandFramesForOneAndTwoLines) {
    // Fake metrics at 28 points: 14 per character, 33.6 per line; wrap at 552 = 39 characters.
    struct Case {
        std::string text;
        long long bg;
        Rect label;
        std::optional<Rect> band;
    } cases[] = {
        {"Hello there", 0, {30, 26, 552, 40}, std::nullopt},
        {"Hello there", 1, {30, 26, 552, 40}, Rect{213, 19, 186, 52}},
        {"Hello there\nHi", 1, {30, 26, 552, 74}, Rect{213, 19, 186, 86}},
        {"\u4f60\u597d\n\u518d\u89c1\u4e86", 1, {30, 26, 552, 74}, Rect{269, 19, 74, 86}},
        // 50 characters wrap into two lines of at most 39: about the label's width plus 32.
        {std::string(50, 'a'), 1, {30, 26, 552, 74}, Rect{17, 19, 578, 86}},
        {"Hello there", 2, {30, 26, 552, 40}, std::nullopt}, // other styles: no band
    };
    for (const Case& k : cases) {
        Fixture f(k.bg);
        f.c->render(k.text, false);
        EXPECT_EQ(f.label().frame(), k.label) << k.text;
        EXPECT_EQ(!f.band().hidden, k.band.has_value()) << k.text;
        // A hidden band's frame is not checked, since these cases promise nothing about it.
        if (k.band) {
            EXPECT_EQ(f.band().frame(), *k.band) << k.text;
        }
        EXPECT_FALSE(f.c->label->brandMode);
        EXPECT_EQ(f.c->label->layers.size(), k.bg == 0 ? 2u : 1u);
    }
}

// Spans are a begin and an end that is not included: 0 to 5 is "Hello" and 6 to 9 is "you". The
// unstyled space between them and the rest after them become runs of their own, which makes four.
TEST(AttributedLayers, SpansBecomeStyledRunsInEveryLayer) {
    Fixture f;
    const std::vector<StyleSpan> spans = {{0, 5, kItalic}, {6, 9, kBold | kUnderline}};
    const auto layers = f.c->attributedLayers("Hello you there", false, f.c->fontSize, spans);
    ASSERT_EQ(layers.size(), 2u);
    for (const AttributedText& layer : layers) {
        ASSERT_EQ(layer.runs.size(), 4u);
        EXPECT_EQ(layer.string(), "Hello you there");
        const auto& r = layer.runs;
        EXPECT_EQ(r[0].text, "Hello");
        EXPECT_TRUE(r[0].attributes.font->italic);
        // Italic alone must leave the weight as it is in the plain run.
        EXPECT_EQ(r[0].attributes.font->weight, r[1].attributes.font->weight);
        EXPECT_EQ(r[1].text, " ");
        EXPECT_FALSE(r[1].attributes.font->italic);
        EXPECT_EQ(r[2].text, "you");
        EXPECT_EQ(r[2].attributes.font->weight, FontWeight::Heavy);
        EXPECT_TRUE(r[2].attributes.underline);
        EXPECT_FALSE(r[3].attributes.underline);
        // Styled runs keep the layer's stroke, colour and paragraph.
        EXPECT_EQ(r[2].attributes.strokeWidth, r[3].attributes.strokeWidth);
        EXPECT_EQ(r[2].attributes.foreground, r[3].attributes.foreground);
        EXPECT_EQ(r[2].attributes.paragraph, r[3].attributes.paragraph);
    }
}

// The label's top edge is kept 12 below the panel's: 125 - 12 - 40 = 73, with the band 7 lower at
// 66. Four lines are 134.4 high, more than the whole panel, so that block would start below zero
// and is held at 26, the bottom label's position.
TEST(Render, TopPlacedCuesHangFromThePanelsTopEdge) {
    Fixture f(1);
    f.c->render("Sign", false, {}, true);
    EXPECT_EQ(f.label().frame(), (Rect{30, 125 - 12 - 40, 552, 40}));
    EXPECT_EQ(f.band().frame().y, 125 - 12 - 40 - 7);
    // Back at the bottom for the next cue, even with the same text.
    f.c->render("Sign", false, {}, false);
    EXPECT_EQ(f.label().frame(), (Rect{30, 26, 552, 40}));
    // A block too tall for the top stays above the status line.
    f.c->render("1\n2\n3\n4", false, {}, true);
    EXPECT_EQ(f.label().frame().y, 26);
    // A change of spans alone draws again.
    const int displays = f.label().displayRequests;
    const std::vector<StyleSpan> italic{{0, 1, kItalic}};
    f.c->render("1\n2\n3\n4", false, italic, true);
    EXPECT_GT(f.label().displayRequests, displays);
}

// The height of 134 adds up from below: the bottom band ends at 19 + 52 = 71, a gap of 4 puts the
// top band at 75, its label starts 7 higher at 82, and 40 for the label and 12 of margin follow.
TEST(Render, ATopBlockBesideABottomOneHangsFromTheTopEachOnItsBand) {
    Fixture f(1);
    ShownCues shown;
    shown.bottom.text = "Hello";
    shown.top.text = "SIGN";
    f.c->render(shown, false);
    // Two lines of 33.6 points and the room between their bands: the strip
    // grows from 125 to 134 points for as long as both show.
    EXPECT_EQ(f.tp.panel().contentBounds().height, 134);
    EXPECT_EQ(f.label().frame(), (Rect{30, 26, 552, 40}));
    EXPECT_EQ(f.topLabel().frame(), (Rect{30, 134 - 12 - 40, 552, 40}));
    EXPECT_FALSE(f.band().hidden);
    EXPECT_FALSE(f.topBand().hidden);
    EXPECT_LE(f.band().frame().maxY() + 4, f.topBand().frame().y); // the bands never touch
    ASSERT_EQ(f.c->topLabel->layers.size(), 1u);
    EXPECT_EQ(f.c->topLabel->layers[0].string(), "SIGN");
    EXPECT_EQ(f.c->label->layers.back().string(), "Hello");
    EXPECT_EQ(f.c->drawnParts.size(), 2u);
    // The same blocks again change nothing; the top cue gone clears its block.
    const int displays = f.topLabel().displayRequests;
    f.c->render(shown, false);
    EXPECT_EQ(f.topLabel().displayRequests, displays);
    // Rendering a plain string means no top cue, so the top block must be emptied and the panel
    // must return to 125, although the bottom text is the same as before.
    f.c->render("Hello", false);
    EXPECT_TRUE(f.c->topLabel->layers.empty());
    EXPECT_TRUE(f.topBand().hidden);
    EXPECT_EQ(f.tp.panel().contentBounds().height, 125);
    EXPECT_EQ(f.c->drawnParts.size(), 1u);
}

// The title's label spans the full window width of 612, without the side margins of a subtitle.
// The band is shown first, with background style 1, so that finding it hidden afterwards proves
// the title hid it.
TEST(Render, BrandPlacesTheLabelAndHidesTheBand) {
    Fixture f(1);
    f.c->render("Hello", false);
    ASSERT_FALSE(f.band().hidden);
    f.c->render("Caplumina", true);
    EXPECT_TRUE(f.c->label->brandMode);
    EXPECT_EQ(f.label().frame(), (Rect{0, 22, 612, 97}));
    EXPECT_TRUE(f.band().hidden);
    ASSERT_EQ(f.c->label->layers.size(), 1u);
    EXPECT_EQ(f.c->label->layers[0].string(), "CAPLUMINA");
}

TEST(Render, EmptyTextClearsButKeepsTheFrame) {
    Fixture f(1);
    f.c->render("Hello there\nHi", false);
    const Rect frame = f.label().frame();
    const int displays = f.label().displayRequests;
    f.c->render("", false);
    EXPECT_TRUE(f.c->label->layers.empty());
    EXPECT_TRUE(f.band().hidden);
    EXPECT_EQ(f.label().frame(), frame);
    EXPECT_GT(f.label().displayRequests, displays);
    // Empty text is remembered as a value, unlike the reset curText that forces the next render to
    // work.
    EXPECT_EQ(f.c->curText, "");
}

} // namespace
} // namespace caplumina
