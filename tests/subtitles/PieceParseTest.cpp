// A big file parsed in pieces on several threads gives the cues of the
// one-pass parse, byte for byte: the pieces are made tiny here (cut after
// every empty line, or every few bytes) so that small texts put every kind of
// block, line end and character beside a cut.

#include "subtitles/PieceParse.h"

#include "CuePrint.h"
#include "DialogueCorpus.h"
#include "TempDir.h"
#include "subtitles/FileBytes.h"
#include "subtitles/TaskCrew.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace caplumina {
namespace {

// Copies the bytes into a buffer of their own, which the parser can then take over and change
// while the caller's string stays as it was.
ByteBuffer bufferOf(std::string_view bytes) {
    ByteBuffer buf = ByteBuffer::uninitialized(bytes.size());
    // A default-made string_view has a null data pointer, and memcpy must not be handed null even
    // for a length of zero.
    if (!bytes.empty())
        std::memcpy(buf.data.get(), bytes.data(), bytes.size());
    buf.size = bytes.size();
    return buf;
}

// At most one piece on one thread means no cut at all; this is the plan whose result the other
// plans are measured against.
constexpr PiecePlan kWhole{0, 1, 1};

// Each call makes a fresh buffer, because the parse consumes the one it is given. The same text
// can so be parsed again and again under different plans.
ParseResult parseWith(std::string_view bytes, std::optional<SubtitleFormat> format,
                      const PiecePlan& plan) {
    return parseBufferWithPlan(bufferOf(bytes), format, plan);
}

// The cuts the tests make: after every empty line, after the first empty
// line a few bytes on, and after the first one past a longer stretch; on one
// thread and on three.
const PiecePlan kPlans[] = {
    {0, SIZE_MAX, 1}, {0, SIZE_MAX, 3}, {5, SIZE_MAX, 3}, {23, SIZE_MAX, 2}, {64, 3, 3},
};

// Parses the text once uncut, then once for each plan, and wants the same outcome: equal cues, or
// the same error. It can't tell whether the uncut result is itself right; tests that care about
// that must check it apart.
void expectSameAsWhole(std::string_view bytes, std::optional<SubtitleFormat> format,
                       const std::string& what) {
    const ParseResult whole = parseWith(bytes, format, kWhole);
    for (const PiecePlan& plan : kPlans) {
        const ParseResult pieces = parseWith(bytes, format, plan);
        const std::string where = what + ", pieces of " + std::to_string(plan.pieceBytes) +
                                  " bytes on " + std::to_string(plan.threads) + " threads";
        // ASSERT leaves only this helper, so the calling test goes on to its next case. It has to
        // come first, since what follows reads either the value or the error of both results.
        ASSERT_EQ(pieces.hasValue(), whole.hasValue()) << where;
        if (!whole.hasValue()) {
            EXPECT_EQ(pieces.error(), whole.error()) << where;
            continue;
        }
        EXPECT_EQ(pieces.value(), whole.value()) << where;
    }
}

// Puts a CR before each line feed. The text must have no CR LF yet, or that pair would become CR
// CR LF, which reads as a line end and an empty line.
std::string crlf(std::string_view lf) {
    std::string out;
    for (char c : lf) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Takes its own copy and swaps characters one for one, so offsets and length stay those of the LF
// text.
std::string loneCr(std::string text) {
    for (char& c : text)
        if (c == '\n')
            c = '\r';
    return text;
}

// Many short cues: more cues to a byte than the room a piece gets at first.
std::string denseCues(int count) {
    // Each cue is 33 bytes. The seconds go from 0 to 9 and start over, so 40 cues come to four
    // runs with falling starts between them, and the joined list has to be put in order across
    // pieces.
    std::string srt;
    for (int i = 0; i < count; ++i)
        srt += "00:00:0" + std::to_string(i % 10) + ",000 --> 00:00:09,000\nx\n\n";
    return srt;
}

// Cues with long texts: fewer cues to a byte than that room.
std::string sparseCues(int count) {
    // Each cue is about 155 bytes. The start is 10 + i seconds, so it keeps two digits and stays
    // in order for the counts used here: 20 cues end with a start of 29.
    std::string srt;
    for (int i = 0; i < count; ++i)
        srt += std::to_string(i + 1) + "\n00:00:" + std::to_string(10 + i) +
               ",000 --> 00:00:59,000\n" + std::string(90, static_cast<char>('a' + i % 26)) +
               "\nand <i>a second line</i> of it\n\n";
    return srt;
}

// The last cue ends in one line feed and no empty line, so the final piece must close its cue at
// the end of the text. Keep it pure ASCII: the UTF-16 test widens it byte by byte.
const std::string kPlain = "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n"
                           "2\n00:00:03,000 --> 00:00:04,000\nTwo\nlines\n\n"
                           "3\n00:00:05,500 --> 00:00:06,000\n<i>Styled</i> {\\an8}top\n";

// Some cases lean on exact bytes. The first 40 bytes of kPlain are the whole first cue, its empty
// line and the "2" of the next, so the mixed case changes line ends just past a cut. The seam case
// has starts 0, 1, 2, 0: its last cue must move up behind the first, not before it. In the Latin-1
// case only the last cue is invalid UTF-8, yet the choice of encoding must come out as for the
// whole file.
TEST(PieceParse, SameCuesAsTheWholeText) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"plain", kPlain},
        {"CR LF", crlf(kPlain)},
        {"lone CRs", loneCr(kPlain)},
        {"CR LF and LF mixed", crlf(kPlain.substr(0, 40)) + kPlain.substr(40)},
        {"a byte-order mark", "\xEF\xBB\xBF" + kPlain},
        {"a byte-order mark, then an empty line", "\xEF\xBB\xBF\n\n" + kPlain},
        {"empty lines first", "\n\n\n" + kPlain},
        {"a white-space line first", "  \t\n" + kPlain},
        {"runs of empty lines", "\n\n\n\n1\n00:00:01,000 --> 00:00:02,000\nA\n\n\n\n\n"
                                "2\n00:00:03,000 --> 00:00:04,000\nB\n\n\n"},
        {"white-space lines between cues",
         "1\n00:00:01,000 --> 00:00:02,000\nA\n \t \n2\n00:00:03,000 --> 00:00:04,000\nB\n"
         "\xC2\xA0\n3\n00:00:05,000 --> 00:00:06,000\nC\n\r\n"},
        {"an empty line inside a cue's text", "1\n00:00:01,000 --> 00:00:02,000\nFirst part\n\n"
                                              "second part after the empty line\n\n"
                                              "2\n00:00:03,000 --> 00:00:04,000\nNext\n"},
        {"malformed blocks", "1\n\n00:00:01,000 --> 00:00:02,000\n\n"
                             "junk\nmore junk\n\n"
                             "3\n00:00:xx,000 --> 00:00:02,000\nNot a time\n\n"
                             "4\n00:00:05,000 --> 00:00:06,000\nAfter junk\n\n"
                             "5\n\xD9\xA0\xD9\xA0:00:07,000 --> 00:00:08,000\nOther digits\n\n"
                             "6\n00:00:09,000 --> 00:00:10,000\n\n"},
        {"a timestamp line after text in a block", "A line\n00:00:01,000 --> 00:00:02,000\nText\n\n"
                                                   "00:00:03,000 --> 00:00:04,000\n"
                                                   "00:00:05,000 --> 00:00:06,000\nTwo times\n"},
        {"unsorted and overlapping cues, equal starts",
         "1\n00:00:09,000 --> 00:00:10,000\nLate\n\n2\n00:00:01,000 --> 00:00:05,000\nEarly\n\n"
         "3\n00:00:01,000 --> 00:00:02,000\nSame start\n\n4\n00:00:00,500 --> "
         "00:00:09,000\nLong\n\n"
         "5\n00:00:01,000 --> 00:00:03,000\nSame start again\n"},
        {"sorted but for one cue at a seam", denseCues(3) + "00:00:00,000 --> 00:00:01,000\ny\n\n"},
        {"tags only, entities and both kinds of markup",
         "1\n00:00:01,000 --> 00:00:02,000\n<i></i>\n\n2\n00:00:03,000 --> 00:00:04,000\n"
         "<b>{\\i1}bold{\\i0}</b> &amp; <u>under</u>\n\n3\n00:00:05,000 --> "
         "00:00:06,000\n{\\an8}\n"},
        {"no line end at the end", "1\n00:00:01,000 --> 00:00:02,000\nEnd"},
        {"empty lines at the end", kPlain + "\n\n\n"},
        {"dense cues", denseCues(40)},
        {"sparse cues", sparseCues(12)},
        {"UTF-8 up to a Latin-1 byte in the last cue", kPlain + "\n4\n00:00:07,000 --> "
                                                                "00:00:08,000\nCaf\xE9\n"},
        {"a byte that is no text", kPlain + "\n\n\x81\n"},
    };
    // Each text runs twice, with SubRip named and with the format left to be found from the text,
    // as a cut must not change that finding either.
    for (const auto& c : cases) {
        expectSameAsWhole(c.bytes, SubtitleFormat::subrip, c.what);
        expectSameAsWhole(c.bytes, std::nullopt, std::string(c.what) + ", no format named");
    }
}

// Only the first piece holds the WEBVTT line, so the later ones can't tell their format from their
// own text. Two notes hold a timing line, one of them after a white-space line, and must be
// treated alike cut or uncut. The last cue starts at 0.5 s, before all the others, so the pieces'
// cues can't simply be strung together.
TEST(PieceParse, WebVttBlocksAtTheCuts) {
    const std::string vtt = "WEBVTT - a title\n\n"
                            "NOTE a note\nover two lines\n\n"
                            "STYLE\n::cue { color: red }\n\n"
                            "REGION\nid:left\n\n"
                            "intro\n00:00:01.000 --> 00:00:02.000 align:start\nHi &amp; bye\n\n"
                            "NOTE\n00:00:02.500 --> 00:00:03.000\nin a note\n\n"
                            " \t\nNOTE\n00:00:02.700 --> 00:00:03.000\nafter a blank line\n\n"
                            "00:00:03.000 --> 00:00:04.000\n<v Bob>Voice</v> &lt;3\n\n"
                            "00:00:00.500 --> 00:00:05.000\nEarlier\n";
    // The three forms move each cut by a few bytes: CR LF adds one byte a line, the byte-order
    // mark three at the front.
    for (const std::string& bytes : {vtt, crlf(vtt), "\xEF\xBB\xBF" + vtt}) {
        expectSameAsWhole(bytes, SubtitleFormat::webvtt, "WebVTT");
        expectSameAsWhole(bytes, std::nullopt, "WebVTT known by its text");
    }
}

TEST(PieceParse, LegacyEncodingsDecodedPieceByPiece) {
    // Four-byte GB 18030 sequences (the emoji, U+20000) just before and just
    // after the empty lines the pieces are cut at.
    const std::string chinese = "1\n00:00:01,000 --> 00:00:02,000\n你好 🎬\n\n"
                                "2\n00:00:03,000 --> 00:00:04,000\n𠀀 中文字幕 𠀀\n\n"
                                "🎬\n00:00:05,000 --> 00:00:06,000\n谢谢。\n\n"
                                "4\n00:00:07,000 --> 00:00:08,000\n再见 Grüße\n";
    const std::string traditional = "1\n00:00:01,000 --> 00:00:02,000\n這部電影\n\n"
                                    "2\n00:00:03,000 --> 00:00:04,000\n謝謝！\n\n"
                                    "3\n00:00:05,000 --> 00:00:06,000\n再見\n";
    const std::string russian = "1\n00:00:01,000 --> 00:00:02,000\nПривет, как дела?\n\n"
                                "2\n00:00:03,000 --> 00:00:04,000\nХорошо, спасибо.\n";
    const std::string japanese = "1\n00:00:01,000 --> 00:00:02,000\nありがとう\n\n"
                                 "2\n00:00:03,000 --> 00:00:04,000\nこんにちは、世界\n";
    const struct {
        const char* what;
        // A reference to one of the strings above, which live as long as this table does.
        const std::string& text;
        LegacyEncoding encoding;
    } cases[] = {
        {"GB 18030", chinese, LegacyEncoding::gb18030},
        {"Big5", traditional, LegacyEncoding::big5},
        {"Windows-1251", russian, LegacyEncoding::windows1251},
        {"Shift_JIS", japanese, LegacyEncoding::shiftJis},
    };
    for (const auto& c : cases) {
        const auto bytes = test::encodeText(c.text, c.encoding);
        ASSERT_TRUE(bytes) << c.what;
        // Adding CRs to the encoded bytes is sound, as the byte 0x0A is never part of a longer
        // character in any of these four encodings.
        for (const std::string& b : {*bytes, crlf(*bytes)})
            expectSameAsWhole(b, SubtitleFormat::subrip, c.what);
        // Comparing pieces with the whole would also pass if both were garbled in the same way, so
        // the first cue is checked against the text it was encoded from.
        const ParseResult r = parseWith(*bytes, SubtitleFormat::subrip, kPlans[0]);
        ASSERT_TRUE(r) << c.what;
        // The first ",000" that a line feed follows closes the timing line. In the Russian text it
        // lies at byte 27, so the cue text starts at 27 + 5 = 32; the empty line is found at 62,
        // which gives 62 - 27 - 5 = 30 bytes of text.
        EXPECT_EQ(r->front().text, c.text.substr(c.text.find(",000\n") + 5,
                                                 c.text.find("\n\n") - c.text.find(",000\n") - 5))
            << c.what << " reads as its text";
    }
    // GB 18030 with a lead byte before the line feed of a cut: no piece may
    // read it where the whole file does not.
    const auto gb = test::encodeText(chinese, LegacyEncoding::gb18030);
    ASSERT_TRUE(gb);
    std::string broken = *gb;
    // The lead byte goes in front of the first empty line, at the end of the first cue's text. A
    // line feed can't be the second byte of a GB 18030 character, so the sequence is broken there.
    broken.insert(broken.find("\n\n"), "\x81");
    expectSameAsWhole(broken, SubtitleFormat::subrip, "GB 18030 with a lone lead byte");
}

TEST(PieceParse, WideUnicodeAndAssAreReadWhole) {
    // The byte-order mark for little-endian UTF-16. Each ASCII character then becomes itself and a
    // zero byte, so an empty line is 0A 00 0A 00 and a cut right after an 0A byte would put the
    // rest out of step.
    std::string utf16 = "\xFF\xFE";
    for (char ch : kPlain)
        utf16 += std::string{ch, '\0'};
    expectSameAsWhole(utf16, SubtitleFormat::subrip, "UTF-16LE");
    // An empty line parts the Format line from the Dialogue line that depends on it. Cut there,
    // the second piece would have no column order to read its fields by.
    const std::string ass = "[Script Info]\n\n[Events]\nFormat: Layer, Start, End, Style, Text\n\n"
                            "Dialogue: 0,0:00:01.00,0:00:02.50,Default,Hi there\n";
    expectSameAsWhole(ass, std::nullopt, "ASS known by its text");
    expectSameAsWhole(ass, SubtitleFormat::ass, "ASS");
}

// A mismatch is reported with the group of the corpus file, as that is the label passed on.
TEST(PieceParse, TheDialogueCorpusInEveryEncoding) {
    for (const test::CorpusFile& f : test::dialogueCorpus(CAPLUMINA_DIALOGUE))
        expectSameAsWhole(f.bytes, SubtitleFormat::subrip, f.group);
}

TEST(PieceParse, AMappedFileViewedByThePieces) {
    // One round is 3,771 bytes and ends in an empty line, so doubling it joins whole cues. Seven
    // doublings give 482,688 bytes, and each start time comes back many times, which tests that
    // equal starts keep file order across pieces.
    std::string srt = sparseCues(20) + denseCues(20);
    while (srt.size() < (std::size_t{300} << 10))
        srt += srt;
    test::TempDir dir;
    const std::string path = dir.write("big.srt", srt);
    auto mapped = readFileBuffer(path);
    ASSERT_TRUE(mapped);
    ASSERT_FALSE(mapped->writable()) << "a file this big is mapped";
    // The mapped buffer is moved in and can't be parsed twice, so the uncut result comes from a
    // copy in memory. The text holds more than 64 stretches of 4096 bytes, so the limit on the
    // number of pieces takes effect too.
    const ParseResult pieces =
        parseBufferWithPlan(std::move(mapped).value(), SubtitleFormat::subrip, {4096, 64, 4});
    const ParseResult whole = parseWith(srt, SubtitleFormat::subrip, kWhole);
    ASSERT_TRUE(pieces);
    ASSERT_TRUE(whole);
    EXPECT_EQ(pieces.value(), whole.value());
}

TEST(PieceParse, CutsFallJustAfterEmptyLines) {
    using Starts = std::vector<std::size_t>;
    const struct {
        const char* text;
        std::size_t pieceBytes, maxPieces;
        // Byte offsets at which the pieces begin; the first is 0 in each case. In "a\n\nb" the
        // empty line ends at offset 3, so "b" opens the second piece.
        Starts starts;
    } cases[] = {
        {"a\n\nb", 0, 9, {0, 3}},
        {"a\r\n\r\nb", 0, 9, {0, 5}},
        {"a\r\r\nb", 0, 9, {0, 4}},              // a lone CR ends the line before
        {"a\n\r\nb\n\n", 0, 9, {0, 4}},          // never an empty piece at the end
        {"\n\nx\n\ny\n\nz", 0, 9, {0, 2, 5, 8}}, // the first line never ends a block
        {"\n\nx\n\ny\n\nz", 0, 2, {0, 2}},
        {"\n\nx\n\ny\n\nz", 3, 9, {0, 5, 8}},
        {"a\nb\nc", 0, 9, {0}},
        {"a\r\nb\r\r", 0, 9, {0}},
    };
    // With 3 bytes a piece, the cut at 2 in the "x y z" text is passed over as too early; the next
    // lies at 5, and 5 + 3 = 8 is again just after an empty line. With at most two pieces, the
    // second takes all the rest.
    for (const auto& c : cases)
        EXPECT_EQ(pieceStarts(c.text, c.pieceBytes, c.maxPieces), c.starts)
            << c.text << " in pieces of " << c.pieceBytes;
}

TEST(PieceParse, OnlyBigFilesAreCut) {
    EXPECT_EQ(piecePlanFor(1'000'000).maxPieces, 1u);
    const PiecePlan big = piecePlanFor(std::size_t{20} << 20);
    EXPECT_LE(big.maxPieces, loadThreads());
    EXPECT_LE(big.threads, kMaxLoadThreads);
    // The shifts bind tighter than the comparison and run from left to right, so the bound is 20
    // MiB halved, 10 MiB. The plan has to be able to spread at least half of the file over its
    // pieces.
    EXPECT_GE(big.pieceBytes * big.maxPieces, std::size_t{20} << 20 >> 1);
}

// One crew serves all five rounds, with no task, fewer tasks than its four, just as many, and far
// more. Leftovers of one round would show as a wrong count in the next.
TEST(TaskCrew, RunsEveryTaskOnceInEachRound) {
    TaskCrew crew(4);
    for (std::size_t count : {0u, 1u, 3u, 4u, 50u}) {
        // Atomics can't be copied or moved, so the vector gets its full size at once. The tasks
        // refer to it, and it dies at the end of each pass, so run must not return while a task is
        // still going.
        std::vector<std::atomic<int>> runs(count);
        crew.run(count, [&](std::size_t i) { ++runs[i]; });
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(runs[i].load(), 1) << "task " << i << " of " << count;
    }
}

TEST(TaskCrew, AThrowingTaskEndsTheRoundWithItsException) {
    TaskCrew crew(3);
    const auto failAt5 = [](std::size_t i) {
        if (i == 5)
            throw std::length_error("piece 5");
    };
    // The exception has to come out on the calling thread, whichever thread ran task 5. How many
    // of the other tasks ran is left open here, as it depends on timing.
    EXPECT_THROW(crew.run(200, failAt5), std::length_error);
    // A round after the failed one must run all its tasks and throw nothing, so neither the old
    // exception nor a stopped state may linger.
    std::atomic<int> ran{0};
    crew.run(10, [&](std::size_t) { ++ran; });
    EXPECT_EQ(ran.load(), 10) << "the crew still works";

    // Alone, the crew takes the tasks in order: those after the throw are skipped.
    TaskCrew alone(1);
    // A plain vector without a lock will do only because a crew of one runs its tasks one after
    // another.
    std::vector<int> order;
    EXPECT_THROW(alone.run(9,
                           [&](std::size_t i) {
                               // The number is noted before the throw, so 5 is in the list
                               // although its task failed, while 6, 7 and 8 are not.
                               order.push_back(static_cast<int>(i));
                               failAt5(i);
                           }),
                 std::length_error);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

} // namespace
} // namespace caplumina
