// The languages the user reads: what names, codes and locale names mean, and
// what the preference stores.

#include "subtitles/ReadingLanguages.h"

#include <gtest/gtest.h>

namespace caplumina {
namespace {

TEST(ReadingLanguages, NamesCodesAndLocalesMeanTheirLanguage) {
    const struct {
        const char* text;
        const char* code; // "" for none
    } cases[] = {
        {"lv", "lv"},
        {"LV", "lv"},
        {" Latvian ", "lv"},
        {"lv_LV.UTF-8", "lv"},
        {"tr-TR", "tr"},
        {"zh", "zh-hans"},
        {"zh_CN.GB18030", "zh-hans"},
        {"zh-TW", "zh-hant"},
        {"zh-Hant-HK", "zh-hant"},
        {"zh-Hans-HK", "zh-hans"},
        {"traditional chinese", "zh-hant"},
        {"Chinese (Traditional)", "zh-hant"},
        {"sr@latin", "sr-latn"},
        {"sr_RS", "sr"},
        {"nb_NO", "no"},
        {"iw", "he"},
        {"en_GB", "en"},
        {"C", ""},
        {"POSIX", ""},
        {"Klingon", ""},
        {"", ""},
        {"x-y", ""},
    };
    for (const auto& c : cases) {
        const auto code = languageCode(c.text);
        // value_or turns "no language" into the empty string, so one table holds both the accepted
        // and the refused names.
        EXPECT_EQ(code.value_or(""), c.code) << c.text;
    }
    EXPECT_EQ(languageName("lv"), "Latvian");
    EXPECT_EQ(languageName("xx"), "");
    EXPECT_TRUE(encodingsOf("en").empty()); // English breaks no tie
    ASSERT_FALSE(encodingsOf("lt").empty());
    // Only the first entry is pinned, so the order of the returned encodings matters here and
    // further entries may change freely.
    EXPECT_EQ(encodingsOf("lt").front(), LegacyEncoding::windows1257);
    EXPECT_EQ(encodingsOf("zh-hant").front(), LegacyEncoding::big5);
}

TEST(ReadingLanguages, LocalesAndTheStoredPreference) {
    // "lv-LV" and "lv" fall together into one entry at the place of the first, and "C" names no
    // language and drops out.
    EXPECT_EQ(languagesOfLocales({"lv-LV", "lv", "en-US", "C", "ru_RU.UTF-8"}),
              (ReadingLanguages{"lv", "en", "ru"}));
    // Stored text is filtered on reading: the unknown "xx", the repeated "tr" and the empty piece
    // after the last comma go, and "LV" is lowered.
    EXPECT_EQ(storedLanguages("tr, xx,LV,tr,"), (ReadingLanguages{"tr", "lv"}));
    EXPECT_EQ(storedLanguages(""), ReadingLanguages{});
    EXPECT_EQ(storedForm({"tr", "lv"}), "tr,lv");
    // The first list keeps its order and comes first; from the second only "de" is new, so "lv" is
    // not repeated.
    EXPECT_EQ(joinedLanguages({"ru", "lv"}, {"lv", "de"}), (ReadingLanguages{"ru", "lv", "de"}));
}

} // namespace
} // namespace caplumina
