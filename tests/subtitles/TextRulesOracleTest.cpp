// The hand-written scans of the subtitle grammar against ICU's regular
// expression engine, on every code point and on generated lines.

#include "ReferenceParser.h"
#include "subtitles/Decoding.h"
#include "subtitles/Gb18030Fast.h"
#include "subtitles/LineFinder.h"
#include "subtitles/TextRules.h"
#include "subtitles/Utf8.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <unicode/regex.h>
#include <unicode/ucnv.h>
#include <unicode/uniset.h>
#include <unicode/ustring.h>
#include <vector>

namespace caplumina {
namespace {

using reference::utf8;

std::unique_ptr<icu::RegexPattern> compile(const char* pattern) {
    std::unique_ptr<icu::RegexPattern> p = reference::compilePattern(pattern);
    EXPECT_TRUE(p != nullptr) << pattern; // ICU gives no pattern when compiling fails
    return p;
}

std::string icuReplaceAll(const icu::RegexPattern& p, const std::string& text, const char* with) {
    UErrorCode err = U_ZERO_ERROR;
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    std::unique_ptr<icu::RegexMatcher> m(p.matcher(input, err));
    icu::UnicodeString out = m->replaceAll(icu::UnicodeString::fromUTF8(with), err);
    EXPECT_TRUE(U_SUCCESS(err));
    return utf8(out);
}

// Every scalar value, each matched alone by the class pattern, in one pass.
std::vector<bool> icuClassMembers(const char* cls) {
    icu::UnicodeString all;
    for (UChar32 c = 0; c <= 0x10FFFF; ++c)
        if (c < 0xD800 || c > 0xDFFF)
            all.append(c);
    auto p = compile(cls);
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(p->matcher(all, err));
    std::vector<bool> member(0x110000, false);
    while (m->find(err) && U_SUCCESS(err))
        member[static_cast<std::size_t>(all.char32At(m->start(err)))] = true;
    return member;
}

TEST(TextRulesOracle, CharacterClassesAgreeWithIcuOnEveryCodePoint) {
    auto space = icuClassMembers(R"(\s)");
    auto digit = icuClassMembers(R"(\d)");
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        ASSERT_EQ(rules::isRegexSpace(c), space[c]) << std::hex << static_cast<unsigned>(c);
        ASSERT_EQ(rules::isRegexDigit(c), digit[c]) << std::hex << static_cast<unsigned>(c);
    }
    // The blank-line and trimming sets: tab and Zs, plus the line breaks.
    UErrorCode err = U_ZERO_ERROR;
    icu::UnicodeSet blank(reference::kBlankSet, err);
    icu::UnicodeSet trim(reference::kTrimSet, err);
    ASSERT_TRUE(U_SUCCESS(err));
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        ASSERT_EQ(rules::isBlankSpace(c), blank.contains(static_cast<UChar32>(c)))
            << static_cast<unsigned>(c);
        ASSERT_EQ(rules::isSpaceOrNewline(c), trim.contains(static_cast<UChar32>(c)))
            << static_cast<unsigned>(c);
    }
    EXPECT_TRUE(rules::isRegexSpace(0x0B));
    EXPECT_TRUE(rules::isRegexSpace(0x85));
}

// Lines built from the pieces that steer the timestamp pattern: digits of
// several scripts (one outside the BMP), separators, arrows, white space.
std::string randomLine(std::mt19937& rng, const std::vector<std::string>& pieces, int maxLen) {
    std::uniform_int_distribution<int> len(0, maxLen);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::string s;
    for (int i = len(rng); i > 0; --i)
        s += pieces[pick(rng)];
    return s;
}

// A time range with every part varied: group lengths around the limits,
// digits of other scripts, both fraction marks and odd ones, spacing.
std::string nearTimestamp(std::mt19937& rng, const std::vector<std::string>& pieces) {
    std::uniform_int_distribution<int> coin(0, 99), len(0, 4);
    const std::vector<std::string> digits = {"0", "1",      "5",      "9",         "0",
                                             "3", "\u0663", "\uFF15", "\U0001D7D3"};
    std::uniform_int_distribution<std::size_t> pickDigit(0, digits.size() - 1);
    auto group = [&](int usual) {
        int n = coin(rng) < 94 ? usual : len(rng);
        std::string g;
        for (int i = 0; i < n; ++i)
            g += coin(rng) < 97 ? digits[pickDigit(rng) % 6] : digits[pickDigit(rng)];
        return g;
    };
    auto mark = [&](const char* usual) {
        int c = coin(rng);
        return c < 94   ? std::string(usual)
               : c < 96 ? std::string(",")
               : c < 98 ? std::string(".")
                        : std::string(";");
    };
    auto time = [&] {
        return group(2) + mark(":") + group(2) + mark(":") + group(2) +
               (coin(rng) < 48   ? ","
                : coin(rng) < 96 ? "."
                                 : ":") +
               group(3);
    };
    std::string space[] = {"", " ", " ", " ", "  ", "\t", "\u3000", "\u0085", "x"};
    std::uniform_int_distribution<std::size_t> pickSpace(0, 8);
    std::string arrow = coin(rng) < 90 ? "-->" : coin(rng) < 50 ? "->" : "--->";
    return randomLine(rng, pieces, 2) + time() + space[pickSpace(rng)] + arrow +
           space[pickSpace(rng)] + time() + randomLine(rng, pieces, 2);
}

TEST(TextRulesOracle, TimestampScanFindsIcusFirstMatchOnGeneratedLines) {
    auto p = compile(rules::kTimestampPattern);
    std::mt19937 rng(20261218);
    const std::vector<std::string> pieces = {
        "0",          "1",         "2",      "5",        "9",          "00",     "12",
        "59",         "123",       "1234",   ":",        ":",          ":",      ",",
        ".",          "-->",       "-->",    "->",       "--",         "-",      ">",
        " ",          "  ",        "\t",     "\u3000",   "\u0085",     "\v",     "\f",
        "a",          "7 ",        "\u0663", "\uFF15",   "\U0001D7D3", "\u00A0", "00:00:01,000",
        "00:00:02.5", "1:02:03,4", " --> ",  "-->\u2003"};
    int matches = 0, canonical = 0;
    for (int n = 0; n < 30000; ++n) {
        std::string line = n % 2 ? randomLine(rng, pieces, 14) : nearTimestamp(rng, pieces);
        UErrorCode err = U_ZERO_ERROR;
        icu::UnicodeString input = icu::UnicodeString::fromUTF8(line);
        std::unique_ptr<icu::RegexMatcher> m(p->matcher(input, err));
        bool icuFound = m->find(err);
        auto ours = rules::findTimestamp(line);
        ASSERT_EQ(ours.has_value(), icuFound) << line;
        double start = 0, end = 0;
        ASSERT_FALSE(!icuFound && rules::canonicalTimestampSeconds(line, start, end)) << line;
        if (!icuFound)
            continue;
        ++matches;
        if (rules::canonicalTimestampSeconds(line, start, end)) {
            // The shortcut answers only for ICU's match at 0, with its values.
            auto num = [&](int g) { return std::stod(utf8(m->group(g, err))); };
            ASSERT_EQ(m->start(err), 0) << line;
            ASSERT_EQ(start, num(1) * 3600 + num(2) * 60 + num(3) + num(4) / 1000) << line;
            ASSERT_EQ(end, num(5) * 3600 + num(6) * 60 + num(7) + num(8) / 1000) << line;
            ++canonical;
        }
        ASSERT_EQ(line.substr(0, ours->begin), utf8(input.tempSubString(0, m->start(err)))) << line;
        ASSERT_EQ(line.substr(ours->begin, ours->end - ours->begin), utf8(m->group(err))) << line;
        for (int g = 1; g <= 8; ++g)
            ASSERT_EQ(std::string(ours->groups[static_cast<std::size_t>(g - 1)]),
                      utf8(m->group(g, err)))
                << line << " group " << g;
    }
    EXPECT_GT(matches, 3000); // the generator reaches the interesting cases
    EXPECT_GT(canonical, 100);
}

// The shortcut takes exactly the lines that start with the usual form: every
// byte of it replaced by every other byte value is held against the form
// read character by character.
TEST(TextRulesOracle, CanonicalTimestampTakesExactlyTheUsualForm) {
    const std::string form = "12:34:56,789 --> 01:02:03.456 tail";
    const auto fits = [](const std::string& l) {
        const std::string shape = "00:00:00.000 --> 00:00:00.000";
        for (std::size_t i = 0; i < shape.size(); ++i) {
            const char c = l[i];
            if (shape[i] == '0'   ? !(c >= '0' && c <= '9')
                : shape[i] == '.' ? !(c == ',' || c == '.')
                                  : c != shape[i])
                return false;
        }
        return true;
    };
    for (std::size_t at = 0; at < 29; ++at)
        for (int b = 0; b < 256; ++b) {
            std::string line = form;
            line[at] = static_cast<char>(b);
            double start = 0, end = 0;
            const bool taken = rules::canonicalTimestampSeconds(line, start, end);
            ASSERT_EQ(taken, fits(line)) << testing::PrintToString(line);
            if (taken && at == 0) {
                EXPECT_EQ(start, (b - '0') * 36000 + 2 * 3600 + 34 * 60 + 56 + 789 / 1000.0);
            }
        }
    double start = 0, end = 0;
    ASSERT_TRUE(rules::canonicalTimestampSeconds(form, start, end));
    EXPECT_EQ(start, 12 * 3600 + 34 * 60 + 56 + 789 / 1000.0);
    EXPECT_EQ(end, 1 * 3600 + 2 * 60 + 3 + 456 / 1000.0);
    EXPECT_FALSE(rules::canonicalTimestampSeconds(form.substr(0, 28), start, end));
}

// Long texts with runs of plain bytes between line ends, so that the
// sixteen-byte blocks see no CR, one, several, a pair split across two
// blocks, and more than sixteen CRs before the write position lags enough.
TEST(TextRulesOracle, LineEndNormalisingAgreesWithIcuReplace) {
    std::mt19937 rng(11);
    const std::vector<std::string> pieces = {
        "\r\n", "\r\n", "\r", "\n", "\r\r", "x", "Hello there", "\u4E2D", "0123456789abcdef"};
    for (int n = 0; n < 3000; ++n) {
        std::string text = randomLine(rng, pieces, n % 10 == 0 ? 400 : 60);
        icu::UnicodeString expected = icu::UnicodeString::fromUTF8(text);
        expected.findAndReplace(u"\r\n", u"\n");
        expected.findAndReplace(u"\r", u"\n");
        std::string ours = text;
        ours.resize(rules::normalizeLineEnds(ours.data(), ours.size()));
        ASSERT_EQ(ours, utf8(expected)) << testing::PrintToString(text);
    }
}

// The line ends are those of the text with its line ends normalised: each
// LF, and each CR not followed by a LF. Asked about a span that ends at the
// latest line end, the finder knows whether it holds a CR or a markup byte.
TEST(TextRulesOracle, LineFinderFindsEveryLineEndAndWhatLiesBetween) {
    std::mt19937 rng(13);
    const std::vector<std::string> pieces = {"\n",
                                             "\n\n",
                                             "x",
                                             "a line of text",
                                             "\r",
                                             "\r\n",
                                             "<i>",
                                             "{",
                                             "&amp;",
                                             std::string(63, 'y'),
                                             std::string(64, 'z'),
                                             "\xE4\xB8\xAD"};
    const auto lineEndFrom = [](const std::string& t, std::size_t from) {
        for (std::size_t i = from; i < t.size(); ++i)
            if (t[i] == '\n' || (t[i] == '\r' && (i + 1 == t.size() || t[i + 1] != '\n')))
                return i;
        return std::string::npos;
    };
    const auto holds = [](const std::string& t, std::size_t b, std::size_t e, const char* set) {
        return t.substr(b, e - b).find_first_of(set) != std::string::npos;
    };
    for (int n = 0; n < 3000; ++n) {
        const std::string text = randomLine(rng, pieces, n % 10 == 0 ? 300 : 30);
        LineFinder lines(text);
        std::size_t from = 0;
        // Ask from just after each line end, as the scanner does, and now
        // and then from further on (skipping line ends, crossing blocks).
        std::uniform_int_distribution<std::size_t> skip(0, 100);
        for (;;) {
            const std::size_t expected = lineEndFrom(text, from);
            ASSERT_EQ(lines.next(from), expected)
                << testing::PrintToString(text) << " from " << from;
            if (expected == std::string::npos)
                break;
            for (std::size_t begin :
                 {std::size_t{0}, from, expected - std::min(expected, skip(rng))}) {
                EXPECT_EQ(lines.hasCarriageReturn(begin, expected),
                          holds(text, begin, expected, "\r"))
                    << testing::PrintToString(text) << " [" << begin << ", " << expected << ")";
                EXPECT_EQ(lines.hasMarkup(begin, expected), holds(text, begin, expected, "<{&"))
                    << testing::PrintToString(text) << " [" << begin << ", " << expected << ")";
            }
            from = expected + 1;
            if (skip(rng) < 5)
                from = std::min(text.size(), from + skip(rng));
        }
        ASSERT_EQ(lines.next(text.size()), std::string_view::npos);
        EXPECT_EQ(lines.hasMarkup(0, text.size()), holds(text, 0, text.size(), "<{&"));
    }
}

TEST(TextRulesOracle, TagRemovalAgreesWithIcuReplaceAll) {
    auto html = compile(rules::kHtmlTagPattern);
    auto ass = compile(rules::kAssTagPattern);
    std::mt19937 rng(11);
    const std::vector<std::string> pieces = {"<", ">", "{",  "}",      "<i>", "</i>", "{\\an8}",
                                             "a", " ", "\n", "\u4E2D", "<>",  "{}",   "\U0001F600"};
    for (int n = 0; n < 20000; ++n) {
        std::string text = randomLine(rng, pieces, 14);
        std::string ours;
        rules::appendWithoutHtmlTags(text, ours);
        ASSERT_EQ(ours, icuReplaceAll(*html, text, "")) << text;
        std::string ours2;
        rules::appendWithoutAssTags(text, ours2);
        ASSERT_EQ(ours2, icuReplaceAll(*ass, text, "")) << text;
    }
}

bool icuAcceptsUtf8(const std::string& bytes) {
    UErrorCode err = U_ZERO_ERROR;
    int32_t needed = 0;
    u_strFromUTF8(nullptr, 0, &needed, bytes.data(), static_cast<int32_t>(bytes.size()), &err);
    return err == U_BUFFER_OVERFLOW_ERROR || err == U_ZERO_ERROR ||
           err == U_STRING_NOT_TERMINATED_WARNING;
}

TEST(TextRulesOracle, Utf8ValidatorAgreesWithIcu) {
    // Every sequence of up to three bytes from the boundary values of each position.
    const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                   0xC2, 0xDF, 0xE0, 0xED, 0xEE, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    for (unsigned char a : edges)
        for (unsigned char b : edges)
            for (unsigned char c : edges)
                for (int len = 1; len <= 3; ++len) {
                    std::string s;
                    s += static_cast<char>(a);
                    if (len > 1)
                        s += static_cast<char>(b);
                    if (len > 2)
                        s += static_cast<char>(c);
                    ASSERT_EQ(utf8::isValid(s), icuAcceptsUtf8(s)) << testing::PrintToString(s);
                }
    // Longer strings where the eight-byte fast path meets an error at every offset.
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> byte(0, 255), kind(0, 9);
    for (int n = 0; n < 20000; ++n) {
        std::string s;
        for (int i = kind(rng) * 3; i > 0; --i)
            s += kind(rng) < 8 ? std::string(1, static_cast<char>('a' + kind(rng)))
                               : (kind(rng) < 5 ? std::string("\u00e9\u4e2d\U0001F600")
                                                : std::string(1, static_cast<char>(byte(rng))));
        ASSERT_EQ(utf8::isValid(s), icuAcceptsUtf8(s)) << testing::PrintToString(s);
    }
}

std::optional<std::string> icuGb18030(const std::string& bytes) {
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter*)> cnv(ucnv_open("gb18030", &err), ucnv_close);
    ucnv_setToUCallBack(cnv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    std::vector<UChar> out(bytes.size() + 1);
    int32_t n = ucnv_toUChars(cnv.get(), out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                              static_cast<int32_t>(bytes.size()), &err);
    if (U_FAILURE(err))
        return std::nullopt;
    return utf8(icu::UnicodeString(out.data(), n));
}

TEST(TextRulesOracle, FastGb18030DecoderAgreesWithIcu) {
    // Every two-byte sequence, each between ASCII letters.
    int fastAnswers = 0;
    for (int lead = 0x80; lead <= 0xFF; ++lead)
        for (int trail = 0x30; trail <= 0xFF; ++trail) {
            std::string s = {'a', static_cast<char>(lead), static_cast<char>(trail), 'b'};
            auto fast = decodeGb18030TwoByte(s);
            auto icu = icuGb18030(s);
            if (fast) { // when the fast decoder answers, it answers as ICU does
                ++fastAnswers;
                ASSERT_EQ(std::string(fast->view()), icu) << lead << " " << trail;
            } else if (trail >= 0x40 && trail != 0x7F && lead >= 0x81 && lead <= 0xFE) {
                ASSERT_FALSE(icu.has_value()) << lead << " " << trail; // gives up only on errors
            }
        }
    EXPECT_EQ(fastAnswers, 126 * 190); // every two-byte sequence is mapped
    // Whole texts: the decoder used by the parser, fast path or not, equals ICU.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> byte(0, 255), kind(0, 9);
    for (int n = 0; n < 5000; ++n) {
        std::string s;
        for (int i = kind(rng) * 4; i > 0; --i)
            s += kind(rng) < 4 ? static_cast<char>('0' + kind(rng)) : static_cast<char>(byte(rng));
        ASSERT_EQ(convertToUtf8(s, LegacyEncoding::gb18030), icuGb18030(s))
            << testing::PrintToString(s);
    }
}

} // namespace
} // namespace caplumina
