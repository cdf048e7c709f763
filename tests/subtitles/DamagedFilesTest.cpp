// Files from the wild: damage that leaves a file in its encoding (at the
// damage limit and past it), NUL padding, UTF-32 without a mark, and the
// user's languages breaking ties on one-line files.

#include "DialogueCorpus.h"
#include "subtitles/DamagedText.h"
#include "subtitles/Decoding.h"
#include "subtitles/SRTParser.h"

#include <gtest/gtest.h>

namespace caplumina {
namespace {

// Text appended to kTiming becomes the first cue's text. kTiming2 opens with two line breaks: the
// first ends the text line before it, the second makes the blank line without which the next
// timing line would be read as more text of the same cue.
const std::string kTiming = "1\n00:00:01,000 --> 00:00:02,000\n";
const std::string kTiming2 = "\n\n2\n00:00:03,000 --> 00:00:04,000\n";

// The format is fixed as SubRip, so only the decoding differs between cases. A failed parse gives
// an empty list, which shows up as a mismatch in the caller's comparison.
std::vector<std::string> texts(const std::string& bytes,
                               const std::vector<std::string>& languages = {}) {
    ParseResult r = SRTParser::parseBytes(bytes, SubtitleFormat::subrip, languages);
    std::vector<std::string> out;
    if (r)
        for (const Cue& c : r.value())
            out.push_back(c.text.str());
    return out;
}

// Three outcomes share one string: "none" when the decoder gives no result, the encoding's name
// when the result carries one, and "UTF-8" when it does not. Returning std::string makes
// comparisons with the cases' C strings go by content.
std::string readAs(const std::string& bytes, const std::vector<std::string>& languages = {}) {
    auto d = decodeSubtitleBytes(bytes, languages);
    return !d ? "none" : d->encoding ? encodingName(*d->encoding) : "UTF-8";
}

constexpr const char* kCut = "\xE4\xBD"; // two bytes of a three-byte character: one spot

// Three checks for each case, because none stands in for the others: the cue texts, the name of
// the encoding, and the number of damaged spots.
TEST(DamagedFiles, ReadInTheirEncodingUpToTheLimit) {
    struct Case {
        const char* what;
        std::string bytes; // after the first timing line
        std::vector<std::string> expected;
        const char* encoding;
        // Counts spots, not bytes: the cut-off "\xE5\x90" is two bytes and counts 1. A byte that
        // is repaired to a readable character, such as 0xE9 shown as "é", still counts.
        std::size_t damaged;
    } cases[] = {
        {"UTF-8 Chinese, the last character cut off",
         "你好，世界\xE5\x90",
         {"你好，世界\uFFFD"},
         "UTF-8",
         1},
        {"UTF-8 Russian, cut off after a lead byte",
         "Привет, как дела\xD0",
         {"Привет, как дела\uFFFD"},
         "UTF-8",
         1},
        {"UTF-8 with one Windows-1252 \"é\" typed in",
         "Très bien, déjà vu, à bientôt" + kTiming2 + "Un caf\xE9 noir",
         {"Très bien, déjà vu, à bientôt", "Un café noir"},
         "UTF-8",
         1},
        {"UTF-8 with one Windows-1252 apostrophe",
         "Où es-tu ? Déjà là ?" + kTiming2 + "Qu\x92il est tard",
         {"Où es-tu ? Déjà là ?", "Qu’il est tard"},
         "UTF-8",
         1},
        {"UTF-8 at the limit: 8 good characters, 2 spots",
         std::string("Приветик") + kCut + " " + kCut,
         {"Приветик\uFFFD \uFFFD"},
         "UTF-8",
         2},
        {"UTF-8 past the limit, still the better reading: 1 good, 1 spot",
         std::string("Sch\xC3\xB6n") + kCut + " gut",
         {"Schön\uFFFD gut"},
         "UTF-8",
         1},
        {"GB 18030 with a bad pair",
         "你好，世界，谢谢\x81 再见",
         {"你好，世界，谢谢\uFFFD 再见"},
         "GB18030",
         1},
        {"GB 18030, the last character cut off",
         "你好，谢谢\xD0",
         {"你好，谢谢\uFFFD"},
         "GB18030",
         1},
        {"Big5 at the limit: 4 good characters, 1 spot",
         "\xB3\x6F\xB3\xA1\xB9\x71\xBC\x76\xA4 ",
         {"這部電影\uFFFD"},
         "Big5",
         1},
        {"Shift_JIS with a bad pair",
         "\x82\xA0\x82\xE8\x82\xAA\x82\xC6\x82\xA4\x82 ",
         {"ありがとう\uFFFD"},
         "Shift_JIS",
         1},
    };
    for (const Case& c : cases) {
        std::string file = kTiming;
        // The std::string makes this a comparison of content; two char pointers would compare
        // addresses. The other cases already hold the bytes the file should have and go in
        // unchanged.
        if (c.encoding == std::string("GB18030")) {
            // The Chinese texts above are written in UTF-8: put them in GB 18030 around the damage.
            const std::size_t bad = c.bytes.find_first_of("\x81\xD0", 0);
            // The split is at the first 0x81 or 0xD0, so no character before the damage may
            // contain either byte in UTF-8. After it they do no harm: "见" is E8 A7 81, but the
            // search has already stopped at the lone 0x81. With the damage last, as in the 0xD0
            // case, the tail is an empty string.
            const std::string head = c.bytes.substr(0, bad);
            const std::string tail = c.bytes.substr(bad + 1);
            file += *test::encodeText(head, LegacyEncoding::gb18030) + c.bytes[bad] +
                    *test::encodeText(tail, LegacyEncoding::gb18030);
        } else {
            file += c.bytes;
        }
        EXPECT_EQ(texts(file), c.expected) << c.what;
        EXPECT_EQ(readAs(file), c.encoding) << c.what;
        auto d = decodeSubtitleBytes(file);
        // A missing result must end the test here, as the next check reads through d.
        ASSERT_TRUE(d) << c.what;
        EXPECT_EQ(d->damaged, c.damaged) << c.what;
    }
}

TEST(DamagedFiles, PastTheLimitAnotherEncodingReads) {
    struct Case {
        const char* what;
        std::string bytes;
        // Names only the encoding that must lose. Which other one wins is left open, so a change
        // in the ranking of the rest does not fail this test.
        const char* notEncoding;
    } cases[] = {
        // One good character beside two spots: the damage outnumbers the evidence.
        {"UTF-8: 1 good, 2 spots", std::string("Gr\xC3\xBC") + kCut + "e " + kCut, "UTF-8"},
        // Three good characters and one spot: one short of Big5's limit.
        {"Big5: 3 good, 1 spot", "\xB3\x6F\xB3\xA1\xB9\x71\xA4 ", "Big5"},
    };
    for (const Case& c : cases)
        EXPECT_NE(readAs(kTiming + c.bytes), c.notEncoding) << c.what;
    // The same counts on the limit's own terms.
    EXPECT_TRUE((Damage{2, 8}).withinLimit());
    // Damage takes the damaged count first and the good count second. Two spots pass with 8 good
    // characters and fail with 7, which fits the Big5 cases: 4 good and 1 spot pass, 3 good and 1
    // spot do not. The extra parentheses keep the comma in the braces from splitting the macro's
    // arguments.
    EXPECT_FALSE((Damage{2, 7}).withinLimit());
    // The eight Cyrillic letters count as good and the space does not: ASCII is no evidence for
    // UTF-8.
    EXPECT_EQ(utf8::damage(std::string("Приветик") + kCut + " " + kCut).good, 8u);
    EXPECT_EQ(utf8::damage(std::string("Приветик") + kCut + " " + kCut).damaged, 2u);
}

TEST(DamagedFiles, RepairShowsLoneBytesAsWindows1252AndTheRestAsReplacement) {
    struct Case {
        const char* what;
        std::string bytes;
        // Decides about a lead byte with nothing after it. "ab\xE4" at the file's end is a
        // character cut off and gives U+FFFD; at the end of an inner piece the same byte is taken
        // as a lone one and gives "ä".
        bool atEnd;
        const char* expected;
    } cases[] = {
        {"a lone lead byte before ASCII", "caf\xE9 noir", true, "café noir"},
        {"a lone continuation byte", "it\x92s", true, "it’s"},
        {"Windows-1252 punctuation", "\x85 \x93hi\x94 \x96", true, "… “hi” –"},
        {"a byte Windows-1252 leaves undefined", "a\x81z", true, "a\uFFFDz"},
        {"a sequence cut short", "a\xE4\xBDz", true, "a\uFFFDz"},
        {"a lead byte cut off by the end", "ab\xE4", true, "ab\uFFFD"},
        {"a lead byte at a piece's end that is not the file's", "ab\xE4", false, "abä"},
        {"valid text untouched", "Grüße 你好", true, "Grüße 你好"},
    };
    // The repair is called directly, so the choice of an encoding plays no part in these results.
    for (const Case& c : cases)
        EXPECT_EQ(utf8::repaired(c.bytes, c.atEnd).view(), c.expected) << c.what;
}

TEST(DamagedFiles, NulPaddingIsNoText) {
    const std::string pad(700, '\0');
    // The literal is split after \xDF because the "e" is a hexadecimal digit and would be taken
    // into the escape.
    const auto latin1 = kTiming + "Gr\xFC\xDF" + "e\n" + pad;
    EXPECT_EQ(texts(latin1), std::vector<std::string>{"Grüße"});
    EXPECT_EQ(readAs(latin1), "windows-1252");
    // No line break here: the padding follows the last letter directly, so the text comes out
    // right only if the NULs are kept out of that line.
    const auto utf8 = kTiming + "Grüße" + pad;
    EXPECT_EQ(texts(utf8), std::vector<std::string>{"Grüße"});
    auto d = decodeSubtitleBytes(utf8);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->padding, pad.size());
    // The bytes were UTF-8 already, so there is no converted copy.
    EXPECT_FALSE(d->converted);
    // UTF-16 keeps its last character's NUL byte.
    std::string utf16;
    // Braces build a string of two bytes; parentheses would mean `ch` copies of NUL. The text ends
    // in 21 00 with 700 more NULs behind it, so taking off every trailing NUL would leave half a
    // character.
    for (char ch : kTiming + "Hi!")
        utf16 += std::string{ch, '\0'};
    EXPECT_EQ(texts("\xFF\xFE" + utf16 + pad), std::vector<std::string>{"Hi!"});
    // "ÿþ" can start a Latin-1 file: the padding's NULs make it no UTF-16.
    EXPECT_EQ(texts("\xFF\xFE\n" + kTiming + "caf\xE9\n" + pad), std::vector<std::string>{"café"});
    // The second argument is the size of a code unit. One text byte and four NULs in units of 2
    // give 2, not 1, because the unit holding the text byte stays whole. The explicit string
    // lengths are needed since a plain C string would end at its first NUL.
    EXPECT_EQ(lengthWithoutPadding(std::string("a\0\0\0\0", 5), 2), 2u);
    EXPECT_EQ(lengthWithoutPadding(std::string("\0\0\0a\0\0\0\0", 8), 4), 4u);
}

TEST(DamagedFiles, ControlCharactersAreNeverShown) {
    struct Case {
        const char* what;
        std::string text;
        const char* expected;
    } cases[] = {
        {"a NUL inside a line", std::string("Hel\0lo", 6), "Hello"},
        {"escape, bell, DEL", "\x1B[0mHi\x07 there\x7F!", "[0mHi there!"},
        {"C1 controls (NEL, a line end of the grammar, stays)",
         "caf\xC2\x80"
         "e \xC2\x9Bok\xC2\x85!",
         "cafe ok\u0085!"},
        {"tabs, line breaks and Latin-1 letters stay", "a\tb\nc\xC2\xA0\xC2\xBF",
         "a\tb\nc\u00A0\u00BF"},
        {"with a carriage return too", "one\r\ntwo\x01", "one\ntwo"},
        // Far enough into the file for the line finder's 64-byte blocks.
        {"a long line",
         std::string(90, 'a') + std::string(1, '\0') + std::string(50, 'b') + "\x1B" +
             std::string(30, 'c') + "\xC2\x9B" + std::string(40, 'd'),
         ""},
    };
    const std::string longLine =
        std::string(90, 'a') + std::string(50, 'b') + std::string(30, 'c') + std::string(40, 'd');
    for (Case& c : cases) {
        // An empty `expected` marks the long-line case, whose text is too long to write out. The
        // pointer comes from longLine, declared outside the loop so that it outlives each use, and
        // the loop variable is a non-const reference for the sake of this assignment.
        if (!*c.expected)
            c.expected = longLine.c_str();
        EXPECT_EQ(texts(kTiming + c.text + "\n"), std::vector<std::string>{c.expected}) << c.what;
        // The same text goes through the WebVTT path too, so neither format may let a control
        // character through.
        const std::string vtt = "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n" + c.text + "\n";
        ParseResult r = SRTParser::parseBytes(vtt, SubtitleFormat::webvtt);
        ASSERT_TRUE(r && r->size() == 1) << c.what;
        EXPECT_EQ(r->front().text.str(), c.expected) << c.what << " (WebVTT)";
    }
}

TEST(DamagedFiles, Utf32WithoutAMarkIsKnownLikeUtf16) {
    const std::u32string text = U"1\n00:00:01,000 --> 00:00:02,000\nHello 你好 🎬\n";
    for (const bool bigEndian : {false, true}) {
        std::string bytes;
        // For k from 0 to 3 the shift is 0, 8, 16, 24 in little-endian order and the reverse in
        // big-endian. "1" (0x31) becomes 31 00 00 00 or 00 00 00 31. The clapper board lies above
        // U+FFFF and still takes one unit of four bytes.
        for (char32_t c : text)
            for (int k = 0; k < 4; ++k)
                bytes += static_cast<char>(c >> (8 * (bigEndian ? 3 - k : k)));
        EXPECT_EQ(texts(bytes), std::vector<std::string>{"Hello 你好 🎬"}) << bigEndian;
        EXPECT_EQ(readAs(bytes), bigEndian ? "UTF-32BE" : "UTF-32LE");
    }
}

TEST(DamagedFiles, TheUsersLanguagesBreakTiesOnOneLineFiles) {
    struct Case {
        const char* language;
        const char* line;
        LegacyEncoding encoding;
    } cases[] = {
        {"lv", "Šodien ir auksts.", LegacyEncoding::windows1257},
        {"lv", "Kur tu biji vakar vakarā?", LegacyEncoding::windows1257},
        {"lt", "Čia mano brolis.", LegacyEncoding::windows1257},
        {"lt", "Ką tu darai?", LegacyEncoding::windows1257},
        {"ro", "Mamă, mi-e foame.", LegacyEncoding::windows1250},
        {"ro", "Nu-ţi face griji, totul va fi bine.", LegacyEncoding::iso8859_2},
        {"cs", "Kde jsi byl včera večer?", LegacyEncoding::windows1250},
        // Reads as Polish in Windows-1250 but for one letter: the Czech alphabet decides.
        {"cs", "Pamatuješ si den, kdy jsme se potkali?", LegacyEncoding::iso8859_2},
        {"tr", "İyi geceler.", LegacyEncoding::windows1254},
        {"tr", "Anne, acıktım.", LegacyEncoding::windows1254},
        {"he", "שלום, מה שלומך?", LegacyEncoding::windows1255},
        {"vi", "Tại sao em khóc?", LegacyEncoding::windows1258},
    };
    for (const Case& c : cases) {
        const auto bytes = test::encodeText(c.line, c.encoding);
        // encodeText is strict, so a failure here means that the case's own line cannot be written
        // in its encoding, not that the decoding went wrong.
        ASSERT_TRUE(bytes) << c.line;
        const std::string file = kTiming + *bytes + "\n";
        const auto read = texts(file, {c.language});
        ASSERT_EQ(read.size(), 1u) << c.line;
        // Both sides are brought to NFC because Windows-1258 has Vietnamese tone marks as separate
        // characters, so the text read may be decomposed where the line above is not.
        EXPECT_EQ(test::nfc(read[0]), test::nfc(c.line))
            << c.line << " for a reader of " << c.language;
    }
    // A language the user reads never outweighs a clear reading of another.
    const auto chinese = test::encodeText("我告诉过你，我在家。", LegacyEncoding::gb18030);
    EXPECT_EQ(texts(kTiming + *chinese, {"tr", "lv"}),
              std::vector<std::string>{"我告诉过你，我在家。"});
    // The Czech text is longer than the tie cases and its reader lists only Latvian, whose
    // Windows-1257 must not win over the evidence in the bytes.
    const auto czech = test::encodeText("Říkal jsem ti, že jsem byl doma. Moc děkuji za pomoc.",
                                        LegacyEncoding::windows1250);
    EXPECT_EQ(readAs(kTiming + *czech, {"lv"}), "windows-1250");
}

} // namespace
} // namespace caplumina
