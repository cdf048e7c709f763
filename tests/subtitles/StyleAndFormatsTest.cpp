// Style marks kept as spans, WebVTT's own rules, and ASS/SSA files.

#include "CuePrint.h"
#include "subtitles/SRTParser.h"

#include <gtest/gtest.h>
#include <optional>

namespace caplumina {
namespace {

// Checks what the subtitle parser makes of SubRip, WebVTT and ASS/SSA input: the plain text, the
// times, the style spans and whether a cue sits at the top. Most tests build a small file in
// memory and pass it with an explicit format to the parse helper, while a few load fixture files
// by path through SRTParser::parse. Several inputs are parsed a second time as SubRip to show that
// one format's rules do not leak into another. The last test leaves parsing aside and exercises
// CueStyle, the value that carries spans and placement.
std::string fixture(const std::string& name) {
    return std::string(CAPLUMINA_FIXTURES) + "/" + name;
}

// A failed parse is reported here without stopping the test and comes back as an empty list. A
// test that expects no cues therefore cannot pass by way of a parser error.
std::vector<Cue> parse(const std::string& text, SubtitleFormat format) {
    ParseResult r = SRTParser::parseBytes(text, format);
    EXPECT_TRUE(r.hasValue());
    return r ? r.value() : std::vector<Cue>{};
}

// The comma is SubRip's form, but the WebVTT tests use this line as well: with hours present that
// parser accepts it, although the hourless "00:01,000" is refused further down.
const std::string kTiming = "1\n00:00:01,000 --> 00:00:02,000\n";

TEST(StyleSpans, MarksBecomeSpansOfThePlainText) {
    struct Case {
        const char* input;
        const char* text;
        // A span is start, end and style bits, with the end excluded. Offsets count UTF-8 bytes of
        // the text after the marks are removed, so the two characters 中文 give 0 to 6.
        std::vector<StyleSpan> spans;
        bool top = false;
    } cases[] = {
        {"<i>Hello</i> there", "Hello there", {{0, 5, kItalic}}},
        {"<I>all</I>", "all", {{0, 3, kItalic}}},
        {"<b>bold <i>both</i></b> <u>under</u>",
         "bold both under",
         {{0, 5, kBold}, {5, 9, kBold | kItalic}, {10, 15, kUnderline}}},
        {"{\\i1}slanted{\\i0} upright", "slanted upright", {{0, 7, kItalic}}},
        {"{\\an8}On top", "On top", {}, true},
        {"{\\an2}At the bottom", "At the bottom", {}, false},
        {"{\\an7\\i1}Top left, slanted", "Top left, slanted", {{0, 17, kItalic}}, true},
        {"{\\blur2\\bord3\\iclip(0,0,1,1)}no style", "no style", {}},
        {"<i>unclosed", "unclosed", {{0, 8, kItalic}}},
        {"<font color=red>red</font> <br>", "red ", {}},
        {"<i>中文</i>字幕", "中文字幕", {{0, 6, kItalic}}},
        {"<i>a{\\b1}b</i>c", "abc", {{0, 1, kItalic}, {1, 2, kItalic | kBold}, {2, 3, kBold}}},
        {"a{\\i1<b>}b", "ab", {{1, 2, kItalic | kBold}}}, // tags go first, then braces
    };
    // Adjacent pieces with different styles become separate spans that do not overlap: "bold both"
    // splits at 5, where italic joins bold. A style left open runs to the end of the cue, as the
    // bold on the final "c" of "abc" shows. Override names are matched whole, so \blur, \bord and
    // \iclip switch on neither bold nor italic.
    for (const Case& c : cases) {
        const auto cues = parse(kTiming + c.input + "\n", SubtitleFormat::subrip);
        ASSERT_EQ(cues.size(), 1u) << c.input;
        EXPECT_EQ(cues[0].text, c.text) << c.input;
        EXPECT_EQ(spansOf(cues[0]), c.spans) << c.input;
        EXPECT_EQ(cues[0].style.top(), c.top) << c.input;
    }
}

// The order matters: decoding first would turn "&lt;i&gt;" into a tag and then strip it from the
// text. Decoding is a single pass, so "&amp;amp;" ends as "&amp;". Zero, surrogates and values
// above 10FFFF become the replacement character, while &#x81;, which Windows-1252 leaves
// undefined, stays U+0081.
TEST(WebVtt, CharacterReferencesAreDecodedAfterTagRemoval) {
    struct Case {
        const char* input;
        const char* text;
    } cases[] = {
        {"Tom &amp; Jerry", "Tom & Jerry"},
        {"&lt;i&gt;not a tag&lt;/i&gt;", "<i>not a tag</i>"},
        {"&quot;Hi&quot; &apos;there&apos;", "\"Hi\" 'there'"},
        {"a&nbsp;b", "a\u00A0b"},
        {"&lrm;abc&rlm;", "\u200Eabc\u200F"},
        {"caf&#233; &#x263A; &#X41;", "café ☺ A"},
        {"&#0; &#xD800; &#x110000;", "\uFFFD \uFFFD \uFFFD"},
        {"&#150; &#x80; &#x9F; &#x81;", "\u2013 \u20AC \u0178 \u0081"}, // as Windows-1252
        {"&unknown; & alone &amp", "&unknown; & alone &"},
        // Every name of HTML's list, and the legacy ones without their ";".
        {"&eacute;t&eacute; &hellip; &rarr; &euro;", "été … → €"},
        {"&NotEqualTilde; &CounterClockwiseContourIntegral;", "\u2242\u0338 \u2233"},
        {"&AMP; &copy &notit; &frac12x", "& © ¬it; ½x"},
        {"&Eacute &eacutex; &amp;amp;", "É éx; &amp;"},
        {"<i>&amp;</i>", "&"},
        {"&am<b>p;", "&"}, // a tag removed from inside a reference leaves the reference
    };
    for (const Case& c : cases) {
        const auto cues = parse("WEBVTT\n\n" + kTiming + c.input + "\n", SubtitleFormat::webvtt);
        ASSERT_EQ(cues.size(), 1u) << c.input;
        EXPECT_EQ(cues[0].text, c.text) << c.input;
        // SubRip keeps its grammar: references stay as written.
        const auto srt = parse(kTiming + c.input + "\n", SubtitleFormat::subrip);
        ASSERT_EQ(srt.size(), 1u);
        // This shows that SubRip did not decode, not that the text is untouched, because tags are
        // still removed there. A row whose text equals its input would read alike in both formats,
        // so it would only be tested for not being empty.
        EXPECT_NE(srt[0].text, std::string(c.text) == c.input ? "" : c.text) << c.input;
    }
    // Spans move with the text a reference shortens.
    const auto styled =
        parse("WEBVTT\n\n" + kTiming + "&lt;&lt; <i>Tom &amp; Jerry</i>\n", SubtitleFormat::webvtt);
    ASSERT_EQ(styled.size(), 1u);
    EXPECT_EQ(styled[0].text, "<< Tom & Jerry");
    // Before decoding, the italic part covers bytes 9 to 24. The two "&lt;" ahead of it shrink by
    // 3 bytes each, moving the start to 3, and the "&amp;" inside loses 4 more, moving the end to
    // 14.
    EXPECT_EQ(spansOf(styled[0]), (std::vector<StyleSpan>{{3, 14, kItalic}}));
}

TEST(WebVtt, TimingsWithoutHoursAndTheLineSetting) {
    struct Case {
        const char* timing;
        // Hours may be missing on one side alone: "00:59.000 --> 01:00:01.000" gives 59 and 3601.
        // Without hours, the minutes need two digits and the fraction three digits after a point.
        std::optional<std::pair<double, double>> times; // none: not a timing line
        // A percentage below 50 means top. Whole line numbers 0 to 9 count as top and 10 does not;
        // negative ones count from the bottom, so -1 is low and -10 is high. A fraction without a
        // percent sign is ignored, and so is a setting such as "linear" that merely begins like
        // "line".
        bool top = false;
    } cases[] = {
        {"00:01.000 --> 00:04.000", {{1, 4}}},
        {"01:02.500 --> 01:04.000", {{62.5, 64}}},
        {"00:59.000 --> 01:00:01.000", {{59, 3601}}},
        {"100:00:00.000 --> 100:00:01.000", {{360000, 360001}}},
        {"  00:01.000\t-->\t00:02.000 align:start", {{1, 2}}},
        {"00:01.000-->00:02.000", {{1, 2}}},
        {"00:01.00 --> 00:02.000", std::nullopt},
        {"0:1.000 --> 0:02.000", std::nullopt},
        {"00:01,000 --> 00:02,000", std::nullopt},
        {"00:01.000 --> 00:02.000x", std::nullopt},
        // Where the cue settings place it.
        {"00:01.000 --> 00:02.000 line:0", {{1, 2}}, true},
        {"00:00:01.000 --> 00:00:02.000 line:0", {{1, 2}}, true},
        {"00:01.000 --> 00:02.000 line:0%", {{1, 2}}, true},
        {"00:01.000 --> 00:02.000 align:center line:10%,start", {{1, 2}}, true},
        {"00:01.000 --> 00:02.000 line:49.5%", {{1, 2}}, true},
        {"00:01.000 --> 00:02.000 line:50%", {{1, 2}}, false},
        {"00:01.000 --> 00:02.000 line:90%", {{1, 2}}, false},
        {"00:01.000 --> 00:02.000 line:9", {{1, 2}}, true},
        {"00:01.000 --> 00:02.000 line:10", {{1, 2}}, false},
        {"00:01.000 --> 00:02.000 line:-1", {{1, 2}}, false},
        {"00:01.000 --> 00:02.000 line:-10", {{1, 2}}, true},
        {"00:01.000 --> 00:02.000 line:1.5", {{1, 2}}, false},
        {"00:01.000 --> 00:02.000 position:10% size:50%", {{1, 2}}, false},
        {"00:01.000 --> 00:02.000 linear:0", {{1, 2}}, false},
    };
    for (const Case& c : cases) {
        const auto cues =
            parse(std::string("WEBVTT\n\nid\n") + c.timing + "\nHello\n", SubtitleFormat::webvtt);
        // A refused timing line must drop the cue altogether, not produce one with wrong times.
        if (!c.times) {
            EXPECT_TRUE(cues.empty()) << c.timing;
            continue;
        }
        ASSERT_EQ(cues.size(), 1u) << c.timing;
        EXPECT_DOUBLE_EQ(cues[0].start, c.times->first) << c.timing;
        EXPECT_DOUBLE_EQ(cues[0].end, c.times->second) << c.timing;
        EXPECT_EQ(cues[0].style.top(), c.top) << c.timing;
    }
    // A whole file written without hours loads; SubRip keeps its own grammar.
    const std::string file =
        "WEBVTT\n\n00:01.000 --> 00:04.000\nfirst\n\n00:05.000 --> 00:06.500\n<i>second</i>\n";
    const auto cues = parse(file, SubtitleFormat::webvtt);
    // The first cue leaves out its style, which stands for no spans and not at the top.
    const std::vector<Cue> expected = {{1, 4, "first"},
                                       {5, 6.5, "second", {{{0, 6, kItalic}}, false}}};
    EXPECT_EQ(cues, expected);
    // SubRip demands the hours, so no timing line is recognised, yet the parse itself still
    // succeeds with an empty list.
    EXPECT_TRUE(parse(file, SubtitleFormat::subrip).empty());
    // An override in the text says where the cue goes over the line setting.
    const auto over =
        parse("WEBVTT\n\n00:01.000 --> 00:02.000 line:90%\n{\\an8}x\n", SubtitleFormat::webvtt);
    ASSERT_EQ(over.size(), 1u);
    EXPECT_TRUE(over[0].style.top());
}

TEST(WebVtt, ASceneWithASignAtTheTopAndTwoSpeakers) {
    // The file of the picture in docs/formats.md.
    ParseResult r = SRTParser::parse(fixture("overlap-scene.vtt"));
    ASSERT_TRUE(r.hasValue());
    // The first cue lasts from 1 to 20 and overlaps the other two, which must neither cut it short
    // nor merge with it. Byte offsets again: the é makes "Café de Flore" 14 long, and the dash and
    // space before "Oui" take 4.
    const std::vector<Cue> expected = {
        {1, 20, "Café de Flore", {{{0, 14, kItalic}}, true}},
        {2, 8, "— On se retrouve là-bas ? 😀", {}},
        {3, 8, "— Oui, à huit heures 👍🏽 🇫🇷", {{{4, 7, kBold}}, false}},
    };
    EXPECT_EQ(r.value(), expected);
}

TEST(WebVtt, TagsWithClassesKeepTheirStyle) {
    struct Case {
        const char* input;
        const char* text;
        // The tag name ends at the first dot or space, so "i.foreign" is italic. "ib" is a
        // different name: the tag is removed without giving italic or bold.
        std::vector<StyleSpan> spans;
    } cases[] = {
        {"<i.foreign>Bonjour</i> friend", "Bonjour friend", {{0, 7, kItalic}}},
        {"<b.loud.red>Hey</b>", "Hey", {{0, 3, kBold}}},
        {"<u.a>under</u>", "under", {{0, 5, kUnderline}}},
        {"<c.yellow>no style</c>", "no style", {}},
        {"<v.loud Esme>Hi", "Hi", {}},
        {"<ib>not a style tag</ib>", "not a style tag", {}},
    };
    for (const Case& c : cases) {
        const auto cues = parse("WEBVTT\n\n" + kTiming + c.input + "\n", SubtitleFormat::webvtt);
        ASSERT_EQ(cues.size(), 1u) << c.input;
        EXPECT_EQ(cues[0].text, c.text) << c.input;
        EXPECT_EQ(spansOf(cues[0]), c.spans) << c.input;
    }
}

// The keyword must stand alone or be followed by a space, which is why "NOTES" is taken as a cue
// identifier. Each skipped block holds a timing that would otherwise show. Read as SubRip the file
// has five cues, because the one-line NOTE has text before its timing and so is not a timing line.
TEST(WebVtt, NoteStyleAndRegionBlocksNeverShow) {
    const std::string file = "WEBVTT\n\n"
                             "NOTE\n00:00:01.000 --> 00:00:02.000\nnot for the viewer\n\n"
                             "NOTE this one too 00:00:01.000 --> 00:00:02.000\n\n"
                             "STYLE\n00:00:01.000 --> 00:00:02.000\n::cue { color: red }\n\n"
                             "REGION\n00:00:01.000 --> 00:00:02.000\nid:r1\n\n"
                             "NOTES\n00:00:03.000 --> 00:00:04.000\nan identifier, not a note\n\n"
                             "00:00:05.000 --> 00:00:06.000\nshown\n";
    const auto cues = parse(file, SubtitleFormat::webvtt);
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[0].text, "an identifier, not a note");
    EXPECT_EQ(cues[1].text, "shown");
    // The same blocks in a SubRip file follow its grammar.
    EXPECT_EQ(parse(file, SubtitleFormat::subrip).size(), 5u);
    // A .vtt file is read as WebVTT by its name, and by its first line otherwise.
    EXPECT_EQ(formatOfName("/x/A.VTT"), SubtitleFormat::webvtt);
    EXPECT_EQ(formatOfText(file), SubtitleFormat::webvtt);
    // No format is given here, so it is taken from the text; two cues instead of SubRip's five
    // prove the choice.
    EXPECT_EQ(SRTParser::parseBytes(file)->size(), 2u);
}

TEST(Ass, DialogueLinesInTheirFormatOrderWithStylesAndOverrides) {
    ParseResult r = SRTParser::parse(fixture("fansub.ass"));
    ASSERT_TRUE(r.hasValue());
    // Spans can cover part of a cue or the whole of it: 0 to 9 is the first three characters of
    // the opening line, while 0 to 15 is the full five of the third cue.
    const std::vector<Cue> expected = {
        {1, 2.25, "我在想，真的。", {{{0, 9, kItalic}}, false}},
        {3.5, 5, "你好，世界\nHello, world", {{}, false}},
        {6, 8, "他不会来了", {{{0, 15, kItalic}}, false}},
        {6, 8, "咖啡店", {{{0, 9, kBold}}, true}},
        {9, 10, "顶部 text, with, commas", {{{0, 6, kBold}}, true}},
        {13, 14, "第一行\n第二行\u00A0!", {{}, false}},
    };
    EXPECT_EQ(r.value(), expected);
}

TEST(Ass, SsaFilesAndTheirNumbering) {
    ParseResult r = SRTParser::parse(fixture("old.ssa"));
    ASSERT_TRUE(r.hasValue());
    // The 13 bytes of "Bold by style" are the entire text, so that style applies from the first
    // byte to the last.
    const std::vector<Cue> expected = {
        {1, 2, "Bold by style", {{{0, 13, kBold}}, false}},
        {3, 4, "Moved down again", {{}, false}},
        {5, 6, "At the top", {{}, true}},
    };
    EXPECT_EQ(r.value(), expected);
}

TEST(Ass, FormatOrderAndBrokenLines) {
    const std::string file = "[Script Info]\n\n[Events]\n"
                             "Format: Start, End, Text\n"
                             "Dialogue: 0:00:02.5,0:00:03.00,second\n"
                             "Dialogue: 0:00:01.00,0:00:02.00,first, with a comma\n"
                             "Dialogue: 0:00:0x.00,0:00:02.00,bad time\n"
                             "Dialogue: 0:00:04.00\n"
                             "Dialogue: 0:00:05.00,0:00:06.00,{\\i1}\n"
                             "Dialogue: 1:00:00.00,1:00:01.5,{unclosed\n";
    // Cues come out by start time, not in file order. Text is the last field and keeps its commas.
    // The lines with a bad time, with missing fields and with nothing but an override are dropped
    // one by one without failing the file, whereas an unclosed brace stays as text.
    const std::vector<Cue> expected = {
        {1, 2, "first, with a comma"},
        {2.05, 3, "second"},
        {3600, 3601.05, "{unclosed"},
    };
    EXPECT_EQ(parse(file, SubtitleFormat::ass), expected);
    // The format is found although the text opens with [Script Info] and not with the events.
    EXPECT_EQ(formatOfText(file), SubtitleFormat::ass);
    EXPECT_EQ(formatOfName("Show.S01E01.SSA"), SubtitleFormat::ass);
    // A file without an [Events] section has no cues.
    EXPECT_TRUE(parse("[Script Info]\nTitle: x\n", SubtitleFormat::ass).empty());
}

TEST(Ass, TheFractionCountsHundredths) {
    // As the reference renderer reads it: the digits after the point are a
    // count of hundredths, however many there are.
    struct Case {
        const char* time;
        // The digits are read as a whole number and divided by 100, so .5 adds 0.05 and .123 adds
        // 1.23, giving 2.23. The fraction may be left out together with its point, but a point
        // without digits, a comma or missing hours make the time invalid.
        std::optional<double> seconds; // none: the line is skipped
    } cases[] = {
        {"0:00:01.5", 1.05},          {"0:00:01.50", 1.5},        {"0:00:01.05", 1.05},
        {"0:00:01.123", 2.23},        {"0:00:01.00", 1},          {"0:00:01", 1},
        {"1:02:03.04", 3723.04},      {"0:00:01.", std::nullopt}, {"0:01.00", std::nullopt},
        {"0:00:01,50", std::nullopt},
    };
    for (const Case& c : cases) {
        // The end is nine hours in, later than the largest start in the table, so a row cannot be
        // affected by a cue that ends before it begins.
        const std::string file =
            "[Events]\nFormat: Start, End, Text\nDialogue: " + std::string(c.time) +
            ",9:00:00.00,x\n";
        const auto cues = parse(file, SubtitleFormat::ass);
        if (!c.seconds) {
            EXPECT_TRUE(cues.empty()) << c.time;
            continue;
        }
        ASSERT_EQ(cues.size(), 1u) << c.time;
        EXPECT_DOUBLE_EQ(cues[0].start, *c.seconds) << c.time;
    }
}

TEST(Ass, NoEventsNoCues) {
    // The section exists but has no Format or Dialogue line; that is an empty result, not a parse
    // error.
    EXPECT_TRUE(parse("[Script Info]\n\n[Events]\n", SubtitleFormat::ass).empty());
}

} // namespace
} // namespace caplumina

namespace caplumina {
namespace {

TEST(CueStyle, HoldsAnyStyleAsAValue) {
    // The lists vary in length and in the size of their offsets, so the same checks run on both
    // sides of the limit for what the word can hold.
    const std::vector<std::vector<StyleSpan>> lists = {
        {},
        {{0, 5, kItalic}},
        {{0, 5, kItalic}, {6, 9, kBold | kUnderline}},
        {{1u << 29, (1u << 29) + 3, kBold}}, // beyond what fits in the word itself
    };
    for (const auto& list : lists) {
        for (bool top : {false, true}) {
            const CueStyle s(list, top);
            const StyleSpans spans = s.spans();
            // Copied into a vector so that order, offsets and style bits are compared in one go.
            EXPECT_EQ(std::vector<StyleSpan>(spans.begin(), spans.end()), list);
            EXPECT_EQ(s.top(), top);
            CueStyle copy = s;
            EXPECT_EQ(copy, s);
            // From here until it is assigned again, copy is not read, since its value after the
            // move is not something to rely on.
            CueStyle moved = std::move(copy);
            EXPECT_EQ(moved, s);
            copy = moved; // assigned again after the move
            EXPECT_EQ(copy, s);
            // An empty list with top set must still differ from the default style, so placement
            // cannot be lost when there are no spans.
            EXPECT_EQ(s == CueStyle(), list.empty() && !top);
        }
    }
    // These pairs differ in one property each, the style bits and then the placement, so equality
    // has to look at both.
    EXPECT_NE(CueStyle({{0, 5, kItalic}}, false), CueStyle({{0, 5, kBold}}, false));
    EXPECT_NE(CueStyle({{0, 5, kItalic}}, false), CueStyle({{0, 5, kItalic}}, true));
}

} // namespace
} // namespace caplumina
