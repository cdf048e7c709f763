// The subtitle grammar, decoding and the time formatter.

#include "subtitles/SRTParser.h"

#include "CuePrint.h"
#include "ReferenceParser.h"
#include "TempDir.h"
#include "subtitles/Decoding.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace caplumina {
namespace {

// CAPLUMINA_FIXTURES is a string macro that must be defined when the test is compiled; `name` is
// relative to that folder.
std::string fixture(const std::string& name) {
    return std::string(CAPLUMINA_FIXTURES) + "/" + name;
}

// EXPECT is used because the ASSERT macros work only in functions returning void. After a failed
// parse the caller goes on with an empty list, so callers that index into the result check its
// size first.
std::vector<Cue> parseOk(const std::string& bytes) {
    ParseResult r = SRTParser::parseBytes(bytes);
    EXPECT_TRUE(r.hasValue());
    return r ? r.value() : std::vector<Cue>{};
}

// Like parseOk, but through the path, so that opening and reading the file are tested along with
// the grammar.
std::vector<Cue> parseFileOk(const std::string& path) {
    ParseResult r = SRTParser::parse(path);
    EXPECT_TRUE(r.hasValue()) << path;
    return r ? r.value() : std::vector<Cue>{};
}

struct GrammarCase {
    const char* name;
    std::string input;
    // In the order the parser returns them, by start time, which may differ from their order in
    // the input.
    std::vector<Cue> expected;
};

// Times are in seconds. The digits after the mark are a count of milliseconds, not a decimal
// fraction: ",5" is 0.005, so "00:00:01,5" gives 1.005 and "00:00:02,50" gives 2.05. Minutes and
// seconds are simply added up: "00:75:99" is 75 * 60 + 99 = 4599.
TEST(SRTGrammar, Cases) {
    // The order of the clean-up steps shows in several cases. Trimming comes first, so the space
    // in "<i> </i>" is shielded by the tags and stays as text. HTML tags go next, turning "{<i>}x"
    // into "{}x", and then the brace override goes, leaving "x". A cue with no text left at all is
    // dropped.
    const GrammarCase cases[] = {
        {"plain", "1\n00:00:01,000 --> 00:00:02,500\nHello\n", {{1, 2.5, "Hello"}}},
        {"no spaces around the arrow", "00:00:01,000-->00:00:02,000\nA", {{1, 2, "A"}}},
        {"mixed fraction marks", "00:00:01.000 --> 00:00:02,000\nA", {{1, 2, "A"}}},
        {"fractions are milliseconds whatever their length",
         "00:00:01,5 --> 00:00:02,50\nA",
         {{1.005, 2.05, "A"}}},
        {"minutes and seconds have no upper limit",
         "00:75:99,000 --> 1:00:00,000\nA",
         {{4599, 3600, "A"}}},
        {"cue number and settings on the timestamp line",
         "7 00:00:01,000 --> 00:00:02,000 align:start\nA",
         {{1, 2, "A"}}},
        {"tabs and ideographic space around the arrow",
         "00:00:01,000\t-->\u300000:00:02,000\nA",
         {{1, 2, "A"}}},
        {"several blank and white-space lines between blocks",
         "1\n00:00:01,000 --> 00:00:02,000\nA\n\n \n\t\n\n2\n00:00:03,000 --> 00:00:04,000\nB",
         {{1, 2, "A"}, {3, 4, "B"}}},
        {"timestamp line last in its block", "1\n00:00:01,000 --> 00:00:02,000\n\n", {}},
        {"tags that leave nothing",
         "00:00:01,000 --> 00:00:02,000\n<i></i>\n\n"
         "00:00:03,000 --> 00:00:04,000\n{\\an8}",
         {}},
        {"tags go after trimming", "00:00:01,000 --> 00:00:02,000\n<i> </i>", {{1, 2, " "}}},
        {"leading space before a brace override is trimmed",
         "00:00:01,000 --> 00:00:02,000\n {\\an8}Hello",
         {{1, 2, "Hello"}}},
        {"space after a brace override stays",
         "00:00:01,000 --> 00:00:02,000\n{\\an8} Hello",
         {{1, 2, " Hello"}}},
        {"html tags go before brace overrides",
         "00:00:01,000 --> 00:00:02,000\n{<i>}x",
         {{1, 2, "x"}}},
        {"entities stay as written",
         "00:00:01,000 --> 00:00:02,000\nTom &amp; Jerry",
         {{1, 2, "Tom &amp; Jerry"}}},
        {"inner lines keep their spaces",
         "00:00:01,000 --> 00:00:02,000\n  a  \n  b  ",
         {{1, 2, "a  \n  b"}}},
        {"two cues without a blank line make one",
         "1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:03,000 --> 00:00:04,000\nB",
         {{1, 2, "A\n2\n00:00:03,000 --> 00:00:04,000\nB"}}},
        {"out of order, equal starts keep file order",
         "00:00:05,000 --> 00:00:06,000\nlate\n\n00:00:01,000 --> 00:00:02,000\nfirst\n\n"
         "00:00:01,000 --> 00:00:03,000\nsecond",
         {{1, 2, "first"}, {1, 3, "second"}, {5, 6, "late"}}},
        {"end before start is kept", "00:00:05,000 --> 00:00:01,000\nA", {{5, 1, "A"}}},
        {"three-digit hours do not match from the start",
         "100:00:01,000 --> 00:00:02,000\nA",
         {{1, 2, "A"}}}, // the match starts at "00:00:01"
        {"four fraction digits break the range", "00:00:01,0000 --> 00:00:02,000\nA", {}},
        {"non-ASCII digits make no timestamp line", "00:00:0\u0663,000 --> 00:00:02,000\nA", {}},
        {"a later line may still be the timestamp line",
         "00:00:0\u0663,000 --> 00:00:02,000\n00:00:03,000 --> 00:00:04,000\nA",
         {{3, 4, "A"}}},
        {"vertical tab line separates blocks (ICU white space)",
         "00:00:01,000 --> 00:00:02,000\nA\n\v\n00:00:03,000 --> 00:00:04,000\nB",
         {{1, 2, "A"}, {3, 4, "B"}}},
        {"white space lines inside a block are dropped, not trimmed",
         "\t\n00:00:01,000 --> 00:00:02,000\nA\n\u3000",
         {{1, 2, "A"}}},
        {"empty file", "", {}},
        {"text trimmed of line separators",
         "00:00:01,000 --> 00:00:02,000\n\u2028A\u0085",
         {{1, 2, "A"}}},
    };
    // Style is taken off before comparing because the expected cues are written with times and
    // text alone, while inputs such as "{\an8}Hello" may carry styling.
    for (const auto& c : cases)
        EXPECT_EQ(reference::withoutStyle(parseOk(c.input)), c.expected) << c.name;
}

TEST(SRTGrammar, LineEndsAndByteOrderMarkParseLikePlainFile) {
    const std::vector<Cue> plain = parseFileOk(fixture("plain.srt"));
    // ASSERT, because the files below are compared with this list: were it wrong, they could agree
    // with it and prove nothing.
    ASSERT_EQ(plain, (std::vector<Cue>{{4.5, 6.25, "Hello there."}, {8.5, 10.25, "Two\nlines"}}));
    for (const char* name : {"bom.srt", "cr-only.srt", "crlf.srt"})
        EXPECT_EQ(parseFileOk(fixture(name)), plain) << name;
    // Only one byte-order mark goes; a second one is text.
    auto twice = parseOk("\xEF\xBB\xBF\xEF\xBB\xBF"
                         "00:00:01,000 --> 00:00:02,000\nA");
    // The second mark stands before the time on the timing line, where leading characters are
    // passed over just as a cue number is, so it leaves no trace in the cue.
    EXPECT_EQ(twice, (std::vector<Cue>{{1, 2, "A"}}));
    auto second = parseOk("\xEF\xBB\xBF"
                          "00:00:01,000 --> 00:00:02,000\n\xEF\xBB\xBF"
                          "A");
    // Here the second mark begins the text line, and it is kept as U+FEFF: trimming does not take
    // it for white space.
    EXPECT_EQ(second, (std::vector<Cue>{{1, 2, "\uFEFFA"}}));
}

TEST(SRTGrammar, WebVttThroughTheSameGrammar) {
    // This fixture is compared by times and text only; the next one is compared whole.
    EXPECT_EQ(reference::withoutStyle(parseFileOk(fixture("cues.vtt"))),
              (std::vector<Cue>{{1, 2.5, "Bonjour à tous"}, {3, 4, "karaoke bold"}}));
    // WebVTT's own short form, without hours, is read too.
    EXPECT_EQ(parseFileOk(fixture("hourless.vtt")),
              (std::vector<Cue>{{62, 64, "short form"}, {65, 67, "again"}}));
}

TEST(SRTDecoding, LegacyFilesReadInTheirOwnEncoding) {
    struct Case {
        const char* file;
        LegacyEncoding encoding;
        // One string for each cue, in file order, with "\n" where a cue has two lines.
        std::vector<std::string> texts;
    } cases[] = {
        {"zh-hans.gb18030.srt",
         LegacyEncoding::gb18030,
         {"我们明天早上八点出发", "你在说什么\n这是什么意思", "他是我的朋友", "别担心，没关系",
          "谢谢你帮我这么大的忙"}},
        {"zh-hant.big5.srt",
         LegacyEncoding::big5,
         {"這部電影講的是一個普通人的故事。", "你昨天晚上去哪裡了？\n我一直在家裡看書。",
          "我們明天早上八點出發。", "前情提要……", "謝謝你幫我這麼大的忙。"}},
        {"fr.windows-1252.srt",
         LegacyEncoding::latin1,
         {"Élan, c’est toi", "“Étais-tu chez Chloé”\n–Chez moi, très tard",
          "Une œuvre de cœur, réussie", "Ça coûte cher, Mélanie"}},
        {"de.latin1.srt",
         LegacyEncoding::latin1,
         {"Grüß Gott, Frau Müller!", "Wo warst du gestern Abend?\nIch war zu Hause, ehrlich.",
          "Die Straße führt über die Brücke.", "Schöne Grüße an Jürgen."}},
    };
    // The French and the German file both expect latin1: that one enumerator covers Latin-1
    // together with the Windows-1252 punctuation, such as the curly quotes in the French lines.
    for (const auto& c : cases) {
        std::string bytes = test::readFile(fixture(c.file));
        // GB 18030 accepts all four files and Big5 the simplified one, so
        // taking the first decoder that accepts would garble three of them.
        EXPECT_TRUE(convertToUtf8(bytes, LegacyEncoding::gb18030).has_value()) << c.file;
        auto decoded = decodeSubtitleBytes(bytes);
        ASSERT_TRUE(decoded && decoded->encoding) << c.file;
        EXPECT_EQ(*decoded->encoding, c.encoding) << c.file;
        std::vector<Cue> cues = parseFileOk(fixture(c.file));
        // The loop below indexes c.texts by cue number, so the counts must agree before it runs.
        ASSERT_EQ(cues.size(), c.texts.size()) << c.file;
        for (std::size_t i = 0; i < cues.size(); ++i) {
            EXPECT_EQ(cues[i].text, c.texts[i]) << c.file;
            // The fixtures share one timing pattern: cue 0 starts at 4.5, cue 1 at 8.5, cue 2 at
            // 12.5. A cue that was lost or swapped would break it.
            EXPECT_EQ(cues[i].start, 4.0 * static_cast<double>(i + 1) + 0.5);
        }
    }
}

// convertToUtf8 returns an optional: comparing it with a string also fails when it is empty, and
// EXPECT_FALSE means that the bytes were refused as a whole, with no replacement characters put
// in.
TEST(SRTDecoding, StrictConvertersRejectWhatTheyCannotMap) {
    // A GB 18030 four-byte sequence (U+00B8), unknown to Big5.
    EXPECT_EQ(convertToUtf8("\x81\x30\x86\x30", LegacyEncoding::gb18030), "\u00b8");
    EXPECT_FALSE(convertToUtf8("\x81\x30\x86\x30", LegacyEncoding::big5));
    EXPECT_FALSE(convertToUtf8("\xA4", LegacyEncoding::big5)); // truncated pair
    // A single 0x80 is refused by the GB 18030 converter, although the Latin-1 one below reads the
    // same byte as the euro sign.
    EXPECT_FALSE(convertToUtf8("\x80", LegacyEncoding::gb18030));
    // Latin-1 with Windows-1252 punctuation; the five gaps stay C1 controls.
    EXPECT_EQ(convertToUtf8("\x80\x85\x92\x93\x94\x9C", LegacyEncoding::latin1),
              "\u20ac\u2026\u2019\u201c\u201d\u0153");
    // Each gap byte maps to the code point of the same number, 0x81 to U+0081, so this converter
    // has an answer where the repair of damaged UTF-8 puts U+FFFD.
    EXPECT_EQ(convertToUtf8("\x81\x8D\x8F\x90\x9D", LegacyEncoding::latin1),
              "\u0081\u008d\u008f\u0090\u009d");
    EXPECT_EQ(convertToUtf8("\xE9\xFF", LegacyEncoding::latin1), "\u00e9\u00ff");
}

// The run of bytes holds line breaks but no arrow, so however it is split into blocks only the
// first can be a cue. The "x" in front gives that cue some text whatever becomes of the control
// characters after it.
TEST(SRTDecoding, UndecodableBytesNeverFailBecauseLatin1TakesEveryByte) {
    std::string everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += static_cast<char>(b);
    ParseResult r = SRTParser::parseBytes("00:00:01,000 --> 00:00:02,000\nx" + everyByte);
    ASSERT_TRUE(r.hasValue());
    ASSERT_EQ(r->size(), 1u);
    EXPECT_EQ(localizedDescription(SRTParseError::unreadable),
              "Cannot read subtitle file (unsupported encoding)");
    // Invalid UTF-8 such as a lone surrogate encoding is not read as UTF-8.
    auto d = decodeSubtitleBytes("A\xED\xA0\x80");
    ASSERT_TRUE(d);
    // ED A0 80 would be U+D800, which UTF-8 does not allow. A converted copy shows that the bytes
    // were read in another encoding.
    EXPECT_TRUE(d->converted.has_value());
}

// The errno value itself is compared first, then the message, so an error swapped for a more
// general one on its way up would show.
TEST(SRTParserFiles, ReadErrorsPassThroughWithTheSystemsMessage) {
    test::TempDir dir;
    ParseResult missing = SRTParser::parse(dir.file("missing.srt"));
    ASSERT_FALSE(missing.hasValue());
    EXPECT_EQ(missing.error(), ParseFailure{FileReadError{ENOENT}});
    EXPECT_EQ(localizedDescription(missing.error()), std::strerror(ENOENT));

    // A folder exists, so this is a different error from the missing file: EISDIR rather than
    // ENOENT.
    ParseResult folder = SRTParser::parse(dir.path());
    ASSERT_FALSE(folder.hasValue());
    EXPECT_EQ(folder.error(), ParseFailure{FileReadError{EISDIR}});
}

// What no subtitle file can be is refused unread: a pipe (which would block
// for ever), a device (which never ends), anything larger than the limit.
TEST(SRTParserFiles, OnlyRegularFilesOfASaneSizeAreRead) {
    test::TempDir dir;
    const std::string fifo = dir.file("pipe.srt");
    // Nothing ever writes to this pipe, so an ordinary blocking open for reading would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = dir.file("zero.srt");
    // The link has an innocent name, so the check has to look at what the path leads to, not at
    // the link or its ending.
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    const std::string huge = dir.file("huge.srt");
    { std::ofstream(huge, std::ios::binary) << ""; }
    // truncate needs an existing file, hence the empty one written first. One byte over
    // kMaxFileBytes is the smallest size that must be refused, and a sparse file takes next to no
    // disk space for it.
    ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(kMaxFileBytes) + 1), 0); // sparse

    const struct {
        std::string path;
        // Names the file by the last part of its path, so "/dev/null" appears as "null".
        std::string message;
    } cases[] = {
        {fifo, "pipe.srt is not a regular file"},
        {zero, "zero.srt is not a regular file"},
        {"/dev/null", "null is not a regular file"},
        {huge, "huge.srt is too large"},
    };
    for (const auto& k : cases) {
        // Optional, so that the lambda can fill it in and the check afterwards can tell a parse
        // that never returned a result from one that failed.
        std::optional<ParseResult> r;
        EXPECT_TRUE(test::returnsWithoutWaitingOn(fifo, [&] { r = SRTParser::parse(k.path); }))
            << k.path;
        ASSERT_TRUE(r && !r->hasValue()) << k.path;
        EXPECT_EQ(localizedDescription(r->error()), k.message);
    }

    // The limit itself is still read.
    const std::string ten = dir.write("ten.srt", "0123456789");
    // The second argument is the largest size accepted, inclusive: ten bytes pass with a limit of
    // 10 and are refused with 9.
    EXPECT_TRUE(readFileBuffer(ten, 10));
    auto over = readFileBuffer(ten, 9);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), FileReadError(FileReadError::Refusal::tooLarge, "ten.srt"));
}

// Running out of memory while loading is a load error, never an abort: a
// child process with little address space loads a large (sparse) file.
TEST(SRTParserFiles, AllocationFailureIsALoadError) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory needs the address space this test limits";
#else
    test::TempDir dir;
    const std::string big = dir.file("big.srt");
    { std::ofstream(big, std::ios::binary) << ""; }
    // 300 MiB, more than the 200 MiB of address space allowed below, so the file can be neither
    // mapped nor read whole.
    ASSERT_EQ(::truncate(big.c_str(), off_t{300} << 20), 0);
    // Runs in the child process of EXPECT_EXIT, because a lowered hard limit could not be raised
    // again and would starve the tests that follow. The exit code carries the verdict back: 0 only
    // for ENOMEM with the system's message, 1 for anything else.
    const auto loadWithLittleMemory = [&] {
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = rlim_t{200} << 20;
        ::setrlimit(RLIMIT_AS, &limit);
        const ParseResult r = SRTParser::parse(big);
        const bool outOfMemory = !r.hasValue() &&
                                 r.error() == ParseFailure{FileReadError{ENOMEM}} &&
                                 localizedDescription(r.error()) == std::strerror(ENOMEM);
        std::_Exit(outOfMemory ? 0 : 1);
    };
    EXPECT_EXIT(loadWithLittleMemory(), testing::ExitedWithCode(0), "");
#endif
}

TEST(SRTParserFiles, PathologicalInputsParse) {
    // Linear scans: these finish at once (timed in the fuzz and bench notes).
    const std::string ts = "00:00:01,000 --> 00:00:02,000\n";
    // With no ">" to close it, a "<" is plain text, and each of the 20000 could start a search to
    // the end of the line. A scan that repeated the search every time would take quadratic time.
    EXPECT_EQ(parseOk(ts + std::string(20000, '<')),
              (std::vector<Cue>{{1, 2, std::string(20000, '<')}}));
    EXPECT_EQ(parseOk(ts + std::string(20000, '{')),
              (std::vector<Cue>{{1, 2, std::string(20000, '{')}}));
    // Now there is a closing mark: everything from the first "<" to the ">" goes as one tag and
    // only "x" is left.
    EXPECT_EQ(parseOk(ts + "<" + std::string(20000, '<') + ">x"), (std::vector<Cue>{{1, 2, "x"}}));
    EXPECT_EQ(parseOk("\n" + std::string(100000, ' ') + "\n" + ts + "A"),
              (std::vector<Cue>{{1, 2, "A"}}));
}

// Files from a size on are mapped and read where they lie, their texts
// written to a block of their own; smaller ones and bytes in memory are
// parsed in their buffer. Both give the same cues, whatever the line ends,
// markup and format.
TEST(SRTParserFiles, MappedFilesParseAsTheirBytes) {
    // The blocks cover plain text, tags, an override with an entity and a Chinese character, a
    // block with only white space that gives no cue, and one without a number whose times use a
    // dot and a one-digit hour.
    const std::string cues[] = {
        "1\n00:00:01,000 --> 00:00:02,000\nPlain line\n\n",
        "2\n00:00:03,000 --> 00:00:04,000\n<i>Two</i>\nlines & more\n\n",
        "3\n00:00:05,000 --> 00:00:06,000\n{\\an8}Top &amp; <b>bold</b> \xE4\xB8\xAD\n\n",
        "4\n00:00:07,000 --> 00:00:08,000\n  \t \n\n \n",
        "0:00:09.5 --> 0:00:10.25\n\xE2\x99\xAA song \xE2\x99\xAA\n\n",
    };
    std::string srt;
    while (srt.size() < 600 * 1024)
        for (const std::string& c : cues)
            srt += c;
    // The search goes on behind the inserted text. For "\n" to "\r\n" it would otherwise find the
    // "\n" it had just put in and never end. For the WebVTT file it swaps every comma, which is
    // harmless as the cue texts contain none.
    const auto replaced = [](std::string t, const std::string& from, const std::string& to) {
        for (std::size_t p = t.find(from); p != std::string::npos; p = t.find(from, p + to.size()))
            t.replace(p, from.size(), to);
        return t;
    };
    std::string ass = "[Script Info]\n\n[Events]\nFormat: Layer, Start, End, Style, Text\n";
    while (ass.size() < 400 * 1024)
        ass += "Dialogue: 0,0:00:01.00,0:00:02.50,Default,{\\i1}Hi\\Nthere\\h!\n";
    const struct {
        // The ending matters: it gives both parses the same format.
        const char* name;
        std::string bytes;
    } files[] = {
        {"lf.srt", srt},
        {"crlf.srt", replaced(srt, "\n", "\r\n")},
        {"cr.srt", replaced(srt, "\n", "\r")},
        {"bom.srt", "\xEF\xBB\xBF" + srt},
        {"cues.vtt", "WEBVTT\n\n" + replaced(srt, ",", ".")},
        {"crlf.ass", replaced(ass, "\n", "\r\n")},
    };
    test::TempDir dir;
    for (const auto& f : files) {
        const std::vector<Cue> mapped = parseFileOk(dir.write(f.name, f.bytes));
        ParseResult inMemory = SRTParser::parseBytes(f.bytes, formatOfName(f.name));
        ASSERT_TRUE(inMemory) << f.name;
        // Guards the comparison below, which two empty lists would also pass.
        EXPECT_GT(mapped.size(), 1000u) << f.name;
        EXPECT_EQ(mapped, inMemory.value()) << f.name;
    }
}

// A parsed file's texts share one block that travels with the cues: a copy,
// a move, or one cue kept alone keeps its text after the rest are gone.
TEST(SRTParserFiles, CueTextsOutliveTheListTheyCameIn) {
    std::string bytes;
    for (int i = 0; i < 200; ++i)
        bytes += "00:00:01,000 --> 00:00:02,000\n<i>Cue</i> " + std::to_string(i) + "\n\n";
    // Held in an optional so that reset() really destroys the list while the copy and the moved
    // cues live on.
    std::optional<std::vector<Cue>> parsed = parseOk(bytes);
    ASSERT_EQ(parsed->size(), 200u);
    std::vector<Cue> copy = *parsed;
    std::vector<Cue> moved = std::move(*parsed);
    parsed.reset();
    Cue alone = copy[7];
    // Empties the list that `alone` was copied from, so its text has to be kept alive by the cue
    // itself.
    copy = {};
    EXPECT_EQ(alone.text, "Cue 7");
    ASSERT_EQ(moved.size(), 200u);
    EXPECT_EQ(moved[199].text, "Cue 199");
    // Leaves one cue of the parsed 200, then adds one from the copy and one whose text comes from
    // a temporary string, so that the list mixes texts of different origin.
    moved.erase(moved.begin() + 1, moved.end());
    moved.push_back(alone);
    moved.push_back(Cue{3, 4, std::string("made ") + "by hand"});
    // Giving `alone` a new text must not change the "Cue 7" pushed from it two lines earlier.
    alone.text = moved.back().text;
    // The italic span [0,3) covers "Cue" and is counted in the text after the tags are gone. It
    // must survive the copies along with the text.
    EXPECT_EQ(moved, (std::vector<Cue>{{1, 2, "Cue 0", CueStyle({{0, 3, kItalic}}, false)},
                                       {1, 2, "Cue 7", CueStyle({{0, 3, kItalic}}, false)},
                                       {3, 4, "made by hand"}}));
    EXPECT_EQ(alone.text, "made by hand");
}

// Fractions are cut off, not rounded: 3599.99 stays "59:59". Hours appear from 3600 on, without a
// leading zero. Negative values and NaN give "00:00". The text for 1e300 is exactly 9.2e18 seconds
// (2555555555555555 * 3600 + 33 * 60 + 20), so huge values are capped just below the largest
// signed 64-bit integer, about 9.22e18.
TEST(FmtTime, Table) {
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "00:00"},
        {59.9, "00:59"},
        {61, "01:01"},
        {3599.99, "59:59"},
        {3600, "1:00:00"},
        {36000, "10:00:00"},
        {-5, "00:00"},
        {-0.5, "00:00"},
        {360000, "100:00:00"},
        {std::nan(""), "00:00"},
        {1e300, "2555555555555555:33:20"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fmtTime(c.seconds), c.text) << c.seconds;
}

} // namespace
} // namespace caplumina
