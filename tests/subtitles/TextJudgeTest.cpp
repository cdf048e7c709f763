// The judge of decoded text: for each writing, a line read in its own
// encoding ranks above the same bytes read in the encoding that most often
// takes them instead (a higher score, or an equal one and the earlier place
// among the candidates, which breaks ties).

#include "subtitles/TextJudge.h"

#include "DialogueCorpus.h"
#include "subtitles/Decoding.h"

#include <gtest/gtest.h>
#include <unicode/utf8.h>

namespace caplumina {
namespace {

std::u32string codePoints(std::string_view utf8) {
    std::u32string out;
    const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto n = static_cast<std::int32_t>(utf8.size());
    for (std::int32_t i = 0; i < n;) {
        UChar32 c;
        U8_NEXT(s, i, n, c);
        out.push_back(static_cast<char32_t>(c < 0 ? 0xFFFD : c));
    }
    return out;
}

// `bytes` read in `e`, damage shown as U+FFFD, and judged as `e`'s writing.
double judged(const std::string& bytes, LegacyEncoding e) {
    auto reading = convertCountingDamage(bytes, e);
    EXPECT_TRUE(reading);
    return judgeText(codePoints(reading->text.view()), writingProfile(e));
}

TEST(TextJudge, TheRightReadingScoresAboveTheLikeliestWrongOne) {
    using E = LegacyEncoding;
    struct Case {
        const char* writing;
        const char* line;
        E right, wrong;
    } cases[] = {
        {"simplified Chinese", "我告诉过你，我在家。", E::gb18030, E::big5},
        {"traditional Chinese", "我告訴過你，我在家。", E::big5, E::gb18030},
        {"Japanese", "ありがとう、またね。", E::shiftJis, E::gb18030},
        {"Korean", "감사합니다, 또 만나요.", E::cp949, E::gb18030},
        {"Central European", "Děkuji, pane Říhu.", E::windows1250, E::latin1},
        {"Western", "Grüße aus München, très cher.", E::latin1, E::windows1250},
        {"Baltic", "Rīt mēs braucam astoņos no rīta, ļoti agri.", E::windows1257, E::windows1250},
        {"Turkish", "Teşekkürler, güle güle.", E::windows1254, E::latin1},
        {"Cyrillic", "Привет, как дела?", E::windows1251, E::koi8r},
        {"Greek", "Καλημέρα, τι κάνεις;", E::windows1253, E::windows1251},
        {"Hebrew", "תודה רבה על העזרה.", E::windows1255, E::windows1251},
        {"Arabic", "شكرا جزيلا على المساعدة.", E::windows1256, E::windows1251},
        {"Thai", "ขอบคุณมากครับ", E::windows874, E::latin1},
        {"Vietnamese", "Cảm ơn anh rất nhiều.", E::windows1258, E::latin1},
    };
    for (const Case& c : cases) {
        const auto bytes = test::encodeText(c.line, c.right);
        ASSERT_TRUE(bytes) << c.writing;
        const double right = judged(*bytes, c.right), wrong = judged(*bytes, c.wrong);
        EXPECT_TRUE(right > wrong || (right == wrong && c.right < c.wrong))
            << c.writing << ": " << c.line << " scores " << right << ", read as "
            << encodingName(c.wrong) << " " << wrong;
    }
}

} // namespace
} // namespace caplumina
