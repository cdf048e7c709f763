// How often the decoding reads the dialogue corpus right: every file of ten
// cues or more, every credit line and bilingual file, and nearly every short one.

#include "DialogueCorpus.h"
#include "subtitles/SRTParser.h"

#include <gtest/gtest.h>
#include <map>

namespace caplumina {
namespace {

std::vector<std::string> decodedTexts(const std::string& bytes) {
    ParseResult r = SRTParser::parseBytes(bytes);
    std::vector<std::string> texts;
    if (r)
        for (const Cue& c : r.value())
            texts.push_back(c.text.str());
    return texts;
}

const char* readAs(const std::string& bytes) {
    auto d = decodeSubtitleBytes(bytes);
    return d && d->encoding ? encodingName(*d->encoding) : "UTF-8";
}

TEST(DecodingAccuracy, DialogueCorpus) {
    const auto corpus = test::dialogueCorpus(CAPLUMINA_FIXTURES "/dialogue");
    std::map<int, std::pair<int, int>> rightOfLength; // cues -> right, files
    for (const test::CorpusFile& f : corpus) {
        ASSERT_GT(f.cues, 0) << f.group; // every line writes in its encoding
        const bool right = test::sameTexts(decodedTexts(f.bytes), f);
        auto& [r, n] = rightOfLength[f.cues];
        r += right;
        ++n;
        const bool mustBeRight = f.cues >= 10 || f.group.find("credit") != std::string::npos ||
                                 f.group.find("bilingual") != std::string::npos;
        if (mustBeRight)
            EXPECT_TRUE(right) << f.group << ", " << f.cues << " cues, read as " << readAs(f.bytes)
                               << "\n"
                               << f.texts.front();
        else if (!right)
            std::printf("short file misread: %s, %d cues, read as %s: %s\n", f.group.c_str(),
                        f.cues, readAs(f.bytes), f.texts.front().c_str());
    }
    for (const auto& [cues, counts] : rightOfLength)
        std::printf("%2d cues: %d of %d right\n", cues, counts.first, counts.second);
    // Single lines are where any judgement has least to go on.
    EXPECT_GE(rightOfLength[1].first * 100, rightOfLength[1].second * 90);
    EXPECT_GE(rightOfLength[3].first * 100, rightOfLength[3].second * 97);
}

} // namespace
} // namespace caplumina
