// Reading the poll reply, the script texts, and the runner's text rules.
#include "sync/PollReply.h"

#include "support/CommaLocale.h"
#include "sync/ScriptText.h"
#include "sync/TVScripts.h"
#include "sync/TrackTitle.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace caplumina {
namespace {

// The size checks catch an edit that changes a script's length, and the poll script's opening,
// closing and return line are also matched word for word. The consent script is short enough to
// compare whole.
TEST(TVScripts, AreTheExactTexts) {
    EXPECT_EQ(kPollScript.size(), 460u);
    EXPECT_EQ(kConsentScript.size(), 85u);
    // The running test has to come before the tell, since telling an application that is not
    // running would launch it. The other branch returns "off", which the parser turns into no
    // reply.
    EXPECT_TRUE(kPollScript.starts_with("if application \"TV\" is running then\n    tell"));
    EXPECT_TRUE(kPollScript.ends_with("\n    return \"off\"\nend if"));
    // This line fixes the wire format that parsePollReply splits: state, position, name. The name
    // goes last because it may itself contain the separator.
    EXPECT_NE(
        kPollScript.find("\n            return (s as text) & \"|\" & (p as text) & \"|\" & n\n"),
        std::string_view::npos);
    EXPECT_EQ(kPollScript.find('\t'), std::string_view::npos);
    EXPECT_EQ(kPollScript.find('\r'), std::string_view::npos);
    EXPECT_EQ(kConsentScript, "with timeout of 120 seconds\n"
                              "    tell application \"TV\" to get player state\n"
                              "end timeout");
}

// An expected nullopt means the whole reply is rejected, which differs from a reply whose playing
// state is false.
struct ReplyCase {
    const char* out;
    std::optional<PollReply> expected;
};

TEST(ParsePollReply, Table) {
    // Only the first two bars split, so "true|1|Show | Part 2" keeps "Show | Part 2" as its name.
    // A first piece other than exact lowercase "true" reads as false, unless it starts with "err".
    // A comma is a decimal mark, never a thousands mark: "1,234" is 1.234, and "1,2,3" is no
    // number.
    const ReplyCase cases[] = {
        {"true|12,5|Episode 1", PollReply{true, 12.5, "Episode 1"}},
        {"false|3.25|", PollReply{false, 3.25, ""}},
        {"true|1|Show | Part 2", PollReply{true, 1, "Show | Part 2"}},
        {"TRUE|1|x", PollReply{false, 1, "x"}},
        {"True|1|x", PollReply{false, 1, "x"}},
        {" true\t| 7.5 |  Name  ", PollReply{true, 7.5, "Name"}},
        {"true|\u00a07.5\u2003|n", PollReply{true, 7.5, "n"}}, // Unicode spaces trimmed
        {"true|-2|n", PollReply{true, -2, "n"}},
        {"true|+2|n", PollReply{true, 2, "n"}},
        {"true|1e2|n", PollReply{true, 100, "n"}},
        {"true|1,234|n", PollReply{true, 1.234, "n"}},
        {"||", std::nullopt},
        {"true|12.5", std::nullopt}, // two pieces
        {"true", std::nullopt},
        {"", std::nullopt},
        {"off", std::nullopt},
        {"err|-1743", std::nullopt},
        {"error|1|n", std::nullopt}, // starts with "err"
        {"true|missing value|", std::nullopt},
        {"true||n", std::nullopt},      // empty position
        {"true|12.5s|n", std::nullopt}, // trailing characters
        {"true|1,2,3|n", std::nullopt},
        {"true|\n5|n", std::nullopt}, // line ends are not trimmed: leading white space
        {"true|5\n|n", std::nullopt},
        {"true|inf|n", std::nullopt}, // not a finite position
        {"true|nan|n", std::nullopt},
        {"true|1e999|n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(parsePollReply(c.out), c.expected);
    }
}

// The position reader against strtod in the C locale (these tests run in it),
// then in a locale with a decimal comma, where it must read the same.
TEST(ParsePosition, ReadsAsStrtodInTheCLocaleWhateverTheThreadsLocale) {
    // These cover signed zero, hexadecimal, subnormals, the largest double, and texts such as "1e"
    // where strtod stops early.
    std::vector<std::string> texts{"0",        "-0",     "12.5",     ".5",
                                   "5.",       "+1.25",  "1e3",      "1E-3",
                                   "-2.5e+2",  "0x1p4",  "0X1.8P1",  "00012",
                                   "1e-320",   "1e308",  "4.9e-324", "1.7976931348623157e308",
                                   "1e",       "1e+",    ".",        "-",
                                   "e5",       "0x",     "1.2.3",    "12e",
                                   "infinity", "NAN(1)", "1_000",    "١٢"};
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> wide(-1e6, 1e6);
    for (int i = 0; i < 2000; ++i) {
        char buf[64];
        // The precision cycles from 1 to 17 significant digits, and 17 are enough to identify any
        // double. At low precision %g switches to exponent form, so 123456 at two digits becomes
        // "1.2e+05".
        std::snprintf(buf, sizeof buf, "%.*g", 1 + i % 17, wide(rng));
        texts.emplace_back(buf);
    }
    const auto oracle = [](const std::string& text) -> std::optional<double> {
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        // Empty text needs its own test, because strtod then leaves end at the start, which is
        // also the end. "infinity" is consumed whole and is turned down only by isfinite.
        if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v))
            return std::nullopt;
        return v;
    };
    // The answers are taken before any locale change: under a decimal comma strtod itself would
    // stop at the point in "12.5".
    std::vector<std::optional<double>> expected;
    for (const auto& t : texts)
        expected.push_back(oracle(t));

    const auto check = [&] {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto got = parsePosition(texts[i]);
            // A mismatch must end the check here, as the lines below dereference both optionals.
            ASSERT_EQ(got.has_value(), expected[i].has_value()) << texts[i];
            if (got) {
                EXPECT_EQ(*got, *expected[i]) << texts[i];
                // -0.0 == 0.0 holds, so equality alone would miss a lost sign.
                EXPECT_EQ(std::signbit(*got), std::signbit(*expected[i])) << texts[i];
            }
        }
    };
    check();
    // On another thread, as the poller reads, in a German locale.
    std::thread([&] {
        test::CommaLocale comma;
        // The skip returns from this lambda only, so the thread still reaches its join; the first
        // check has already run by then.
        if (!comma.active())
            GTEST_SKIP() << "no de_DE.UTF-8 locale";
        check();
        EXPECT_EQ(*parsePosition("12,5"), 12.5);
        // The thread's own locale is back afterwards.
        EXPECT_EQ(*::localeconv()->decimal_point, ',');
    }).join();
}

// A title of any length comes in cut to 256 characters, never inside one.
TEST(TrackTitle, BoundedOnACharacterBoundary) {
    // These take two, three and four bytes in UTF-8, yet each counts as one character.
    const std::string e = "\u00e9", cjk = "\u5b57", emoji = "\U0001F600";
    auto times = [](const std::string& unit, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i)
            out += unit;
        return out;
    };
    // Two limits apply: 256 characters and 1024 bytes, the room 256 four-byte characters need. In
    // the last case 1023 stray bytes leave one byte free, so the emoji is dropped whole.
    const struct {
        std::string title, bounded;
    } cases[] = {
        {"", ""},
        {"Show", "Show"},
        {std::string(256, 'a'), std::string(256, 'a')},
        {std::string(257, 'a'), std::string(256, 'a')},
        {times(e, 300), times(e, 256)},
        {times(cjk, 300), times(cjk, 256)},
        {std::string(255, 'a') + emoji + "b", std::string(255, 'a') + emoji},
        {std::string(1000, 'a') + times(emoji, 10), std::string(256, 'a')},
        // Not UTF-8: continuation bytes alone start no character, yet are bounded.
        {std::string(5000, '\x80'), std::string(1024, '\x80')},
        {std::string("a").append(5000, '\x80'), std::string("a").append(1023, '\x80')},
        {std::string(1023, '\x80') + emoji, std::string(1023, '\x80')},
    };
    for (const auto& k : cases)
        EXPECT_EQ(boundedTitle(k.title), k.bounded) << k.title.size();

    // The 10 MB title of a misbehaving player, through the poll reply.
    const auto reply = parsePollReply(std::string("true|5|").append(10'000'000, 'x'));
    // The name is read through the optional next, so an empty reply has to stop the test.
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->name, std::string(256, 'x'));
}

TEST(ScriptText, DecodingAndTrimming) {
    struct Case {
        std::string bytes, decoded;
    };
    // Bytes that are not valid UTF-8 empty the whole result: "ok\xc3" does not keep its "ok".
    // Otherwise white space, line ends included, goes from both ends, while inner spaces stay.
    const Case cases[] = {
        {"  hello \n", "hello"},
        {"\r\n\t true|1|x \u2028\u0085", "true|1|x"},
        {"\u3000\u00a0mid dle\u202f", "mid dle"},
        {"\xff\xfe", ""},     // not UTF-8
        {"ok\xc3", ""},       // cut inside a character
        {"\xed\xa0\x80", ""}, // a surrogate
        {"\xc0\xaf", ""},     // overlong
        {"caf\xc3\xa9", "caf\u00e9"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(decodeScriptOutput(c.bytes), c.decoded);
    }
    // Unlike decodeScriptOutput, this trim stops at a line end: the last space goes but "\n"
    // stays. That is why a position such as "5\n" is refused in the reply table.
    EXPECT_EQ(trimWhitespace(" \tname\n "), "name\n");
    EXPECT_EQ(trimWhitespace("\u2003"), "");
}

} // namespace
} // namespace caplumina
