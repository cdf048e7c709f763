// Text in every script drawn right on the Qt canvas: a bold run is heavier
// than the text around it, colour emoji (skin tones, ZWJ sequences, flags)
// draw as pictures in their place, and combining marks sit on their letter.
// Fonts are chosen here: the shipped test font, and Debian's DejaVu Sans and
// Noto Color Emoji (scripts/setup-debian.sh --test installs them), loaded
// from their files when the font configuration does not show them.

#include "QtTestApp.h"
#include "core/Controller.h"
#include "platform/qt/QtOwnFaces.h"
#include "platform/qt/QtText.h"
#include "platform/qt/QtTextMeasure.h"
#include "subtitles/SRTParser.h"
#include "support/Fakes.h"

#include <QFontDatabase>
#include <gtest/gtest.h>

namespace caplumina {
namespace {

void requireFamily(const char* family, const char* file) {
    test::qtTestApp();
    if (!QFontDatabase::families().contains(QString::fromUtf8(family)))
        QFontDatabase::addApplicationFont(QString::fromUtf8(file));
    ASSERT_TRUE(QFontDatabase::families().contains(QString::fromUtf8(family)))
        << family << " is not installed (scripts/setup-debian.sh --test installs it)";
}

void requireEmoji() {
    requireFamily("Noto Color Emoji", "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");
}

// The program looks for its emoji face and its face for marks once, at the
// first text it lays out: the faces these tests name are loaded before any
// test of this binary draws, whatever fonts the font configuration shows.
class FacesBeforeAnyText : public testing::Environment {
    void SetUp() override {
        test::qtTestApp();
        const QStringList shown = QFontDatabase::families();
        for (const auto& [family, file] :
             {std::pair{"Noto Color Emoji", "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"},
              std::pair{"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
              std::pair{"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
              std::pair{"Noto Sans CJK SC", "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"}})
            if (!shown.contains(QString::fromUtf8(family)))
                QFontDatabase::addApplicationFont(QString::fromUtf8(file));
    }
};
[[maybe_unused]] testing::Environment* const facesBeforeAnyText =
    testing::AddGlobalTestEnvironment(new FacesBeforeAnyText);

AttributedText white(const std::string& text, const char* family = test::kTestFamily,
                     FontWeight weight = FontWeight::Regular) {
    TextAttributes a;
    a.font = Font{family, 28, weight};
    a.foreground = Color::white(1, 1);
    a.paragraph = ParagraphStyle{TextAlignment::Center};
    return AttributedText(text, a);
}

QImage drawn(const AttributedText& text, const QSize& size = {360, 60}) {
    return test::paintQt(size, [&](QtCanvas& c) {
        c.drawText(text, {0, 0, double(size.width()), double(size.height())});
    });
}

long ink(const QImage& img) {
    long sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            sum += qAlpha(img.pixel(x, y));
    return sum;
}

/// The box of the pixels `keep` picks; empty when none.
template <class Keep> QRect box(const QImage& img, Keep keep) {
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (keep(img.pixel(x, y)))
                r = r.united(QRect(x, y, 1, 1));
    return r;
}

bool inked(QRgb p) {
    return qAlpha(p) > 96;
}
bool coloured(QRgb p) {
    return qAlpha(p) > 128 &&
           (std::abs(qRed(p) - qGreen(p)) > 60 || std::abs(qGreen(p) - qBlue(p)) > 60);
}
// Not the white of the text: a picture's pixel, in colour or grey.
bool pictured(QRgb p) {
    return qAlpha(p) > 230 && std::min({qRed(p), qGreen(p), qBlue(p)}) < 190;
}

TEST(ScriptDrawing, ABoldRunIsHeavierThanItsText) {
    // The test font has only a bold face, as many families have only
    // regular and bold: a bold run asks for more than the text around it
    // has, and gets the face thickened.
    test::qtTestApp();
    requireFamily("DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    for (const char* family : {test::kTestFamily, "DejaVu Sans"}) {
        const long plain = ink(drawn(white("Bold words", family, FontWeight::Semibold)));
        const long heavy = ink(drawn(white("Bold words", family, FontWeight::Heavy)));
        EXPECT_GT(heavy, plain * 108 / 100) << family;
    }
    // End to end: <b> and {\b1} mark the run, the layer draws it heavier.
    test::TestPlatform tp;
    test::TestFonts fonts;
    QtTextMeasure measure;
    Platform platform = tp.platformWith({nullptr, &fonts, &measure});
    tp.defaults.stored["StrokeWidth"] = 0.0;
    Controller c(platform, std::nullopt);
    for (const char* cue : {"<b>Bold</b> text", "{\\b1}Bold{\\b0} text"}) {
        const auto cues =
            SRTParser::parseText(std::string("1\n00:00:01,000 --> 00:00:02,000\n") + cue + "\n");
        ASSERT_EQ(cues.size(), 1u) << cue;
        const std::string text = cues[0].text.str();
        const auto spans = cues[0].style.spans();
        const long bold = ink(drawn(c.attributedLayers(text, false, 28, spans.view()).back()));
        const long plain = ink(drawn(c.attributedLayers(text, false, 28).back()));
        EXPECT_GT(bold, plain * 104 / 100) << cue;
    }
}

TEST(ScriptDrawing, EmojiSequencesAndMarkedLettersGetTheirOwnFace) {
    requireEmoji();
    requireFamily("DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    struct Part {
        int begin, length;
        bool emoji; // else the face for marks
    };
    struct Case {
        const char* text;
        const char* laidOut; // the text as laid out
        std::vector<Part> parts;
    } cases[] = {
        {"a\U0001F600b", "a\U0001F600b", {{1, 2, true}}},
        {"\U0001F44D\U0001F3FD!", "\U0001F44D\U0001F3FD!", {{0, 4, true}}},
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467",
         "\U0001F468\u200D\U0001F469\u200D\U0001F467",
         {{0, 8, true}}},
        {"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA",
         "\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA",
         {{0, 4, true}, {4, 4, true}}},
        {"1\uFE0F\u20E3 1", "1\u20E3 1", {{0, 2, true}}},
        {"\u26A0\uFE0F \u26A0", "\u26A0 \u26A0", {{0, 1, true}}}, // text style without FE0F
        {"\u263A\uFE0E", "\u263A\uFE0E", {}},
        {"e\u0301\u0302 x", "e\u0301\u0302 x", {{0, 3, false}}},
        {"\u0431\u0306", "\u0431\u0306", {{0, 2, false}}},              // Cyrillic
        {"\u0628\u064E \u4E2D\u6587", "\u0628\u064E \u4E2D\u6587", {}}, // Arabic keeps its face
        {"plain", "plain", {}},
        // Western quotes, dashes and the ellipsis: a face that sets them narrow
        // in Western lines and in a word of a CJK line; a CJK line's own stay.
        {"I don\u2019t", "I don\u2019t", {{5, 1, false}}},
        {"\u201CHi\u201D \u2014 ok\u2026",
         "\u201CHi\u201D \u2014 ok\u2026",
         {{0, 1, false}, {3, 1, false}, {5, 1, false}, {9, 1, false}}},
        {"\u4ED6\u8BF4\uFF1A\u201C\u597D\u201D\u2014\u2014",
         "\u4ED6\u8BF4\uFF1A\u201C\u597D\u201D\u2014\u2014",
         {}},
        {"l\u2019Op\u00E9ra \u6B4C", "l\u2019Op\u00E9ra \u6B4C", {{1, 1, false}}},
        {"\u597D\u201C\n\u201CHi\u201D",
         "\u597D\u201C\n\u201CHi\u201D",
         {{3, 1, false}, {6, 1, false}}},
    };
    for (const Case& k : cases) {
        std::vector<OwnFace> faces;
        const QString out = withOwnFaces(QString::fromUtf8(k.text), faces);
        EXPECT_EQ(out, QString::fromUtf8(k.laidOut)) << k.text;
        ASSERT_EQ(faces.size(), k.parts.size()) << k.text;
        for (std::size_t i = 0; i < faces.size(); ++i) {
            EXPECT_EQ(faces[i].begin, k.parts[i].begin) << k.text;
            EXPECT_EQ(faces[i].length, k.parts[i].length) << k.text;
            EXPECT_EQ(faces[i].family == "Noto Color Emoji", k.parts[i].emoji) << k.text;
        }
    }
}

TEST(ScriptDrawing, WesternApostropheIsNarrowInTheCjkBodyFace) {
    // The body face the program picks on Linux sets quotes full-width, as
    // Chinese wants them: "don’t" read "don’ t" in every English subtitle.
    requireFamily("Noto Sans CJK SC", "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc");
    const char* family = "Noto Sans CJK SC";
    const double apostrophe = blockSize(white("don\u2019t", family), 360).width -
                              blockSize(white("dont", family), 360).width;
    EXPECT_GT(apostrophe, 0);
    EXPECT_LT(apostrophe, 28 * 0.45);
    const double chinese = blockSize(white("\u597D\u201C\u597D", family), 360).width -
                           blockSize(white("\u597D\u597D", family), 360).width;
    EXPECT_GT(chinese, 28 * 0.8); // a CJK line keeps its full-width quote
}

TEST(ScriptDrawing, ColourEmojiDrawAsPicturesInTheirPlace) {
    requireEmoji();
    const AttributedText line = white("Hi \U0001F600 there");
    const Size before = blockSize(line, 360);
    const QImage first = drawn(line);
    // Drawing never changes how the line lays out (Qt 6.4 loses a colour
    // face's size once asked for outlines in it), so a redraw is the same.
    EXPECT_EQ(blockSize(line, 360), before);
    EXPECT_EQ(test::largestDifference(drawn(line), first), 0);
    EXPECT_GT(box(first, coloured).width(), 15); // the face in its colours
    // The outline layer under it is laid out alike: the fill's ink lies
    // inside the outline's.
    AttributedText outline = line;
    outline.runs[0].attributes.foreground.reset();
    outline.runs[0].attributes.strokeColor = Color::white(0, 1);
    outline.runs[0].attributes.strokeWidth = 7;
    const QRect stroke = box(drawn(outline), inked);
    const QRect fill = box(first, inked);
    EXPECT_TRUE(stroke.adjusted(-1, -1, 1, 1).contains(fill))
        << "stroke " << stroke.x() << "+" << stroke.width() << ", fill " << fill.x() << "+"
        << fill.width();
}

TEST(ScriptDrawing, SkinTonesZwjSequencesAndFlagsAreOnePicture) {
    requireEmoji();
    struct Case {
        const char* name;
        const char* sequence;
        const char* single; // one picture of the same family
    } cases[] = {
        {"skin tone", "\U0001F44D\U0001F3FD", "\U0001F44D"},
        {"family", "\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F468"},
        {"flag", "\U0001F1EB\U0001F1F7", "\U0001F600"},
        {"rainbow flag", "\U0001F3F3\uFE0F\u200D\U0001F308", "\U0001F3F3\uFE0F"},
        {"keycap", "1\uFE0F\u20E3", "\U0001F600"},
        {"profession", "\U0001F469\U0001F3FE\u200D\U0001F52C", "\U0001F469"},
    };
    for (const Case& k : cases) {
        const double whole = blockSize(white(k.sequence), 360).width;
        const double one = blockSize(white(k.single), 360).width;
        EXPECT_GT(whole, 0) << k.name;
        EXPECT_LT(whole, one * 1.3) << k.name;
        EXPECT_GT(box(drawn(white(k.sequence)), pictured).width(), 10) << k.name;
    }
    // The flag in its own colours: blue and red.
    const QImage flag = drawn(white("\U0001F1EB\U0001F1F7"));
    EXPECT_FALSE(
        box(flag, [](QRgb p) { return qAlpha(p) > 200 && qBlue(p) > qRed(p) + 80; }).isEmpty());
    EXPECT_FALSE(
        box(flag, [](QRgb p) { return qAlpha(p) > 200 && qRed(p) > qBlue(p) + 80; }).isEmpty());
}

TEST(ScriptDrawing, CombiningMarksSitOnTheirLetter) {
    requireFamily("DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    requireFamily("Noto Sans CJK SC", "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc");
    // DejaVu Sans, and the body face the program picks on Linux.
    for (const char* family : {"DejaVu Sans", "Noto Sans CJK SC"}) {
        for (const char* base : {"e", "o", "a"}) {
            const QRect letter = box(drawn(white(base, family, FontWeight::Semibold)), inked);
            ASSERT_FALSE(letter.isEmpty());
            // Two marks in either order; a mark below and one above.
            for (const char* marks :
                 {"\u0301\u0302", "\u0302\u0301", "\u0323\u0302", "\u0308\u0304"}) {
                const std::string marked = std::string(base) + marks;
                const QRect all = box(drawn(white(marked, family, FontWeight::Semibold)), inked);
                SCOPED_TRACE(std::string(family) + " " + base + " " + marks);
                EXPECT_LT(all.top(), letter.top() - 3); // something above the letter
                // The marks stay over the letter: no wider than it, give or take a little.
                EXPECT_GE(all.left(), letter.left() - letter.width() / 3);
                EXPECT_LE(all.right(), letter.right() + letter.width() / 3);
            }
        }
    }
}

} // namespace
} // namespace caplumina
