// The one-pass parser against the step-by-step reference on generated files.

#include "ReferenceParser.h"
#include "subtitles/SRTParser.h"

#include <gtest/gtest.h>
#include <random>

namespace caplumina {
namespace {

// Each round builds a random text, parses it both ways and demands equal cues. The fixed seed
// repeats the same sequence on every run with the same standard library, so a failure can be
// reproduced.
TEST(ParserReference, GeneratedFilesParseAsTheLiteralGrammarSays) {
    const reference::Parser ref;
    std::mt19937 rng(42);
    // The line feed is listed three times to make it more likely than the rest, as cues need line
    // breaks to form. The timing lines vary on purpose: a comma or a point, missing spaces, short
    // fractions and one non-ASCII digit.
    const std::vector<std::string> pieces = {"\n",
                                             "\n",
                                             "\n",
                                             "\r\n",
                                             "\r",
                                             " ",
                                             "\t",
                                             "\v",
                                             "\f",
                                             "\u0085",
                                             "\u2028",
                                             "\u3000",
                                             "\u00A0",
                                             "1",
                                             "12",
                                             "00:00:01,000 --> 00:00:02,000",
                                             "00:00:03.5-->00:00:04,25",
                                             "0:00:0\u0663,000 --> 00:00:02,000",
                                             "Hi",
                                             "<i>",
                                             "</i>",
                                             "{\\an8}",
                                             "<",
                                             "}",
                                             "x y",
                                             "\u4E2D\u6587",
                                             "-->",
                                             "WEBVTT",
                                             "\uFEFF"};
    // Mostly short texts; every tenth is long enough to cross the line
    // scanner's 64-byte blocks and the line-end normaliser's 16-byte ones
    // many times over.
    std::uniform_int_distribution<int> len(0, 40), longLen(100, 600);
    // The bounds of this distribution are inclusive, hence the minus one.
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    int withCues = 0;
    for (int n = 0; n < 4000; ++n) {
        std::string text;
        // The length is drawn once, when the loop starts, and then counted down. Rounds 0, 10, 20
        // and so on take the long range, which makes 400 of the 4000.
        for (int i = n % 10 == 0 ? longLen(rng) : len(rng); i > 0; --i)
            text += pieces[pick(rng)];
        std::vector<Cue> expected = ref.parse(text);
        withCues += !expected.empty();
        // Style is taken off the parser's cues before the comparison. PrintToString escapes
        // control characters, so a failing text can be read.
        ASSERT_EQ(reference::withoutStyle(SRTParser::parseText(text)), expected)
            << testing::PrintToString(text);
    }
    // Guards against a test that passes because both parsers find nothing: more than a fifth of
    // the rounds must yield a cue.
    EXPECT_GT(withCues, 800);
}

} // namespace
} // namespace caplumina
