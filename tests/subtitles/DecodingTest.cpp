// Choosing the encoding of a subtitle file: byte-order marks, UTF-16 without
// one, and short legacy texts where a charset detector has no evidence.

#include "subtitles/Decoding.h"

#include "DialogueCorpus.h"
#include "subtitles/SRTParser.h"

#include <gtest/gtest.h>

namespace caplumina {
namespace {

// Holds a cue number and a timing line, so that any bytes put after it make a complete one-cue
// file. It is pure ASCII and gives no hint of the legacy encoding: the cue text alone has to
// decide.
const std::string kTiming = "1\r\n00:00:01,000 --> 00:00:02,000\r\n";

// Runs the whole load path on raw bytes and keeps only the cue texts. A failed parse gives the
// same empty vector as a file without cues, so either one fails a comparison with expected texts.
std::vector<std::string> texts(const std::string& bytes) {
    ParseResult r = SRTParser::parseBytes(bytes);
    std::vector<std::string> out;
    if (r)
        for (const Cue& c : r.value())
            out.push_back(c.text.str());
    return out;
}

// Works on code units, not characters, so a surrogate pair goes out as two units in their order.
// For example 🎬 is D83C DFAC, which little-endian gives as 3C D8 AC DF. No byte-order mark is
// added; callers that want one put it in front.
std::string utf16(const std::u16string& s, bool bigEndian) {
    std::string out;
    for (char16_t c : s) {
        const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

// Here k counts the output bytes, and the shift picks which byte of the code point comes next: 0,
// 8, 16, 24 for little-endian and the reverse for big-endian. U+FEFF therefore becomes FF FE 00 00
// or 00 00 FE FF.
std::string utf32(const std::u32string& s, bool bigEndian) {
    std::string out;
    for (char32_t c : s)
        for (int k = 0; k < 4; ++k)
            out += static_cast<char>(c >> (8 * (bigEndian ? 3 - k : k)));
    return out;
}

TEST(Decoding, ShortLegacyTextsReadInTheirEncoding) {
    struct Case {
        const char* what;
        // Some literals below are split in the middle of a word because a hex escape swallows
        // every hex digit after it: "\xDF" followed directly by "e" would be read as one escape,
        // DFE, not as ß and a letter.
        std::string bytes; // the cue text's bytes
        const char* expected;
        LegacyEncoding encoding;
    } cases[] = {
        {"a GB 18030 credit in English", "Subtitles by \xC4\xE3\xBA\xC3", "Subtitles by 你好",
         LegacyEncoding::gb18030},
        {"GB 18030 with a four-byte emoji and German",
         "\x94"
         "9\xC1"
         "0 \xD6\xD0\xCE\xC4 Gr\xA8\xB9\x81"
         "0\x89"
         "8e",
         "🎬 中文 Grüße", LegacyEncoding::gb18030},
        {"short Big5", "\xB3\x6F\xB3\xA1\xB9\x71\xBC\x76\n\xC1\xC2\xC1\xC2", "這部電影\n謝謝",
         LegacyEncoding::big5},
        {"Big5 thanks alone", "\xC1\xC2\xC1\xC2\xA1\x49", "謝謝！", LegacyEncoding::big5},
        {"Shift_JIS", "\x82\xA0\x82\xE8\x82\xAA\x82\xC6\x82\xA4", "ありがとう",
         LegacyEncoding::shiftJis},
        {"EUC-KR", "\xB0\xA8\xBB\xE7\xC7\xD5\xB4\xCF\xB4\xD9", "감사합니다", LegacyEncoding::cp949},
        {"Windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEA\xE0\xEA \xE4\xE5\xEB\xE0?",
         "Привет, как дела?", LegacyEncoding::windows1251},
        {"KOI8-R", "\xF0\xD2\xC9\xD7\xC5\xD4, \xCB\xC1\xCB \xC4\xC5\xCC\xC1?", "Привет, как дела?",
         LegacyEncoding::koi8r},
        {"Windows-1253", "\xCA\xE1\xEB\xE7\xEC\xDD\xF1\xE1", "Καλημέρα",
         LegacyEncoding::windows1253},
        {"Windows-1255", "\xF9\xEC\xE5\xED", "שלום", LegacyEncoding::windows1255},
        {"Windows-1256", "\xE3\xD1\xCD\xC8\xC7", "مرحبا", LegacyEncoding::windows1256},
        {"Windows-874", "\xCA\xC7\xD1\xCA\xB4\xD5", "สวัสดี", LegacyEncoding::windows874},
        {"Windows-1250", "D\xECkuji, pane \xD8\xEDhu", "Děkuji, pane Říhu",
         LegacyEncoding::windows1250},
        {"ISO 8859-2",
         "\xA3\xF3"
         "d\xBC jest pi\xEAkna",
         "Łódź jest piękna", LegacyEncoding::iso8859_2},
        {"Windows-1254",
         "Te\xFE"
         "ekk\xFCrler, g\xFC"
         "le g\xFC"
         "le",
         "Teşekkürler, güle güle", LegacyEncoding::windows1254},
        {"Latin-1 German",
         "Gr\xFC\xDF"
         "e aus M\xFCnchen",
         "Grüße aus München", LegacyEncoding::latin1},
        {"Latin-1 French", "D\xE9j\xE0 vu, tr\xE8s cher", "Déjà vu, très cher",
         LegacyEncoding::latin1},
    };
    for (const Case& c : cases) {
        const std::string file = kTiming + c.bytes + "\r\n";
        // Checks the text through the parser first and the chosen encoding on its own afterwards,
        // since two related encodings can give the same text for a short sample.
        EXPECT_EQ(texts(file), std::vector<std::string>{c.expected}) << c.what;
        auto d = decodeSubtitleBytes(file);
        // The assertion has to stop the test here, because the next line dereferences the optional
        // encoding.
        ASSERT_TRUE(d && d->encoding) << c.what;
        // Compared by name so that a mismatch prints two readable encoding names.
        EXPECT_STREQ(encodingName(*d->encoding), encodingName(c.encoding)) << c.what;
    }
}

TEST(Decoding, ByteOrderMarksDecideUnicodeEncodings) {
    // The text mixes ASCII, Chinese and an emoji outside the basic plane, so the UTF-16 cases also
    // cover surrogate pairs.
    const std::u16string text16 = u"1\n00:00:01,000 --> 00:00:02,000\nHello 你好 🎬\n";
    const std::u32string text32 = U"1\n00:00:01,000 --> 00:00:02,000\nHello 你好 🎬\n";
    const std::vector<std::string> expected{"Hello 你好 🎬"};
    struct Case {
        const char* what;
        std::string bytes;
        LegacyEncoding encoding;
    } cases[] = {
        {"UTF-16 LE", "\xFF\xFE" + utf16(text16, false), LegacyEncoding::utf16le},
        {"UTF-16 BE", "\xFE\xFF" + utf16(text16, true), LegacyEncoding::utf16be},
        {"UTF-32 LE", utf32(U"\uFEFF" + text32, false), LegacyEncoding::utf32le},
        {"UTF-32 BE", utf32(U"\uFEFF" + text32, true), LegacyEncoding::utf32be},
        {"UTF-16 LE without a mark", utf16(text16, false), LegacyEncoding::utf16le},
        {"UTF-16 BE without a mark", utf16(text16, true), LegacyEncoding::utf16be},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(texts(c.bytes), expected) << c.what;
        auto d = decodeSubtitleBytes(c.bytes);
        ASSERT_TRUE(d && d->encoding) << c.what;
        EXPECT_EQ(*d->encoding, c.encoding) << c.what;
    }
    // One UTF-8 mark is still removed and nothing converted.
    auto d = decodeSubtitleBytes("\xEF\xBB\xBF"
                                 "abc");
    ASSERT_TRUE(d);
    // Three is the length of the mark EF BB BF, so the text starts at "abc".
    EXPECT_EQ(d->skip, 3u);
    EXPECT_FALSE(d->converted);
}

TEST(Decoding, MarksThatDoNotHoldFallBackToTheOtherReadings) {
    // "ÿþ" in Latin-1 starts this file, but the rest is no UTF-16 (odd length).
    const std::string file = "\xFF\xFE"
                             "\n" +
                             kTiming + "caf\xE9\n";
    // The two mark bytes stand on a line of their own before the cue number, so they must not turn
    // up in the cue's text, and E9 must still read as é.
    EXPECT_EQ(texts(file), std::vector<std::string>{"café"});
}

TEST(Decoding, TheSampleIsBoundedOnHugeLines) {
    // Megabytes of Latin-1 without a line feed, then a GB 18030 cue: the
    // decision reads a sample of the first, and the whole file converts in
    // the encoding every part of it accepts.
    std::string file = kTiming;
    // Each round adds 5 bytes, so the cue's only line grows to 1,000,000 bytes.
    for (int i = 0; i < 200000; ++i)
        file += "caf\xE9 ";
    // This cue is plain ASCII and reads the same in the legacy candidates; finding it shows that
    // the parse got past the long line.
    file += "\n\n2\n00:00:03,000 --> 00:00:04,000\nend\n";
    const auto t = texts(file);
    ASSERT_EQ(t.size(), 2u);
    // The 11 counts UTF-8 bytes, not letters: é takes two, so "café" is 5 bytes, and two of them
    // with a space make 11.
    EXPECT_EQ(t[0].substr(0, 11), "café café");
    const auto ranked = rankLegacyEncodings(file);
    // Must hold before front() is called, which is undefined on an empty vector.
    ASSERT_FALSE(ranked.empty());
    EXPECT_EQ(ranked.front().encoding, LegacyEncoding::latin1);
}

TEST(Decoding, EveryCandidateEncodingRoundTrips) {
    // The converters behind the names: each reads what ICU writes in it.
    for (LegacyEncoding e : legacyCandidates()) {
        // The sample has to exist in the encoding under test: 中 is in the Chinese and Japanese
        // sets, 한 is in CP949, and the others get ASCII letters.
        const char* sample = e == LegacyEncoding::gb18030 || e == LegacyEncoding::big5 ||
                                     e == LegacyEncoding::shiftJis || e == LegacyEncoding::eucJp
                                 ? "中"
                             : e == LegacyEncoding::cp949 ? "한"
                                                          : "abc";
        auto bytes = test::encodeText(sample, e);
        // An empty result means the sample could not be written at all, which is reported apart
        // from a wrong conversion back.
        ASSERT_TRUE(bytes) << encodingName(e);
        EXPECT_EQ(convertToUtf8(*bytes, e), sample) << encodingName(e);
    }
}

} // namespace
} // namespace caplumina

#include "subtitles/CommonCharacters.h"

namespace caplumina {
namespace {

TEST(CommonCharacters, LevelsOfEverydayText) {
    using cjk::Commonness;
    // Each character carries its expected level for all three languages, so a row also checks that
    // a character common in one is not taken as common in another: 이 has to be rare as a Chinese
    // and as a Japanese character.
    struct Case {
        char32_t c;
        Commonness chinese, japanese, korean;
    } cases[] = {
        {U'的', Commonness::frequent, Commonness::frequent, Commonness::rare},
        {U'這', Commonness::frequent, Commonness::everyday, Commonness::rare}, // traditional form
        {U'謝', Commonness::frequent, Commonness::everyday, Commonness::rare}, // of 谢
        {U'鑫', Commonness::rare, Commonness::rare, Commonness::rare}, // GB 2312's second level
        {U'私', Commonness::everyday, Commonness::frequent, Commonness::rare}, // JIS first level
        {U'이', Commonness::rare, Commonness::rare, Commonness::frequent},
        {U'괜', Commonness::rare, Commonness::rare, Commonness::frequent},
        {U'꽃', Commonness::rare, Commonness::rare, Commonness::everyday}, // KS X 1001
        {U'갂', Commonness::rare, Commonness::rare, Commonness::rare},     // only CP949's extension
    };
    for (const Case& k : cases) {
        // The cast makes a failure print the code point as a decimal number, 30340 for 的.
        EXPECT_EQ(cjk::chineseHan(k.c), k.chinese) << static_cast<unsigned>(k.c);
        EXPECT_EQ(cjk::japaneseKanji(k.c), k.japanese) << static_cast<unsigned>(k.c);
        EXPECT_EQ(cjk::hangulSyllable(k.c), k.korean) << static_cast<unsigned>(k.c);
    }
}

} // namespace
} // namespace caplumina
