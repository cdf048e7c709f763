/*
 * Maps the ways a language can be named (a code, an English name, an alias, a locale name) to one
 * entry of a fixed table, and that entry to its legacy encodings and alphabet number. Outside text
 * comes in through languageCode, storedLanguages or languagesOfLocales, which yield the table's
 * own codes; the lookups by code expect exactly that spelling. Lists read from a preference or
 * from locales end in joinedLanguages, which drops repeats but keeps the order. The only shared
 * state is constant, so the functions can be called in any order.
 */
#include "subtitles/ReadingLanguages.h"

#include "subtitles/AsciiFields.h"

#include <algorithm>
#include <array>

namespace caplumina {

namespace {

using E = LegacyEncoding;

// The order within each array matters, as encodingsOf hands it out unchanged: this one and kBig5
// hold the same two encodings and differ only in which comes first.
constexpr E kGb[] = {E::gb18030, E::big5};
constexpr E kBig5[] = {E::big5, E::gb18030};
constexpr E kJapanese[] = {E::shiftJis, E::eucJp};
constexpr E kKorean[] = {E::cp949};
constexpr E kCentral[] = {E::windows1250, E::iso8859_2};
constexpr E kCyrillic[] = {E::windows1251, E::koi8r};
constexpr E kUkrainian[] = {E::windows1251, E::koi8u};
constexpr E kGreek[] = {E::windows1253, E::iso8859_7};
constexpr E kTurkish[] = {E::windows1254};
constexpr E kHebrew[] = {E::windows1255, E::iso8859_8};
constexpr E kArabic[] = {E::windows1256};
constexpr E kBaltic[] = {E::windows1257};
constexpr E kVietnamese[] = {E::windows1258};
constexpr E kThai[] = {E::windows874};
constexpr E kWestern[] = {E::latin1, E::iso8859_15};

// The views and spans point at literals and constant arrays that last as long as the program, so
// the public lookups can return them without copying.
struct Language {
    std::string_view code;
    std::string_view name; // English, as the preference shows it
    std::span<const E> encodings;
    // Languages may share a number, as Slovenian and Croatian do with 4. -1 means that no alphabet
    // is given, and 0 is a real place.
    int alphabet = -1; // its place among its encodings' Latin alphabets (Decoding.cpp)
};

// English and the languages written in ASCII alone have no code page to
// favour: they are known so that the preference takes them, and break no tie.
constexpr Language kLanguages[] = {
    {"zh-hans", "Chinese (Simplified)", kGb},
    {"zh-hant", "Chinese (Traditional)", kBig5},
    {"ja", "Japanese", kJapanese},
    {"ko", "Korean", kKorean},
    {"cs", "Czech", kCentral, 0},
    {"sk", "Slovak", kCentral, 1},
    {"pl", "Polish", kCentral, 2},
    {"hu", "Hungarian", kCentral, 3},
    {"sl", "Slovenian", kCentral, 4},
    {"hr", "Croatian", kCentral, 4},
    {"bs", "Bosnian", kCentral, 4},
    {"sr-latn", "Serbian (Latin)", kCentral, 4},
    {"ro", "Romanian", kCentral, 5},
    {"sq", "Albanian", kCentral, 6},
    {"ru", "Russian", kCyrillic},
    {"uk", "Ukrainian", kUkrainian},
    {"be", "Belarusian", kCyrillic},
    {"bg", "Bulgarian", kCyrillic},
    {"sr", "Serbian", kCyrillic},
    {"mk", "Macedonian", kCyrillic},
    {"el", "Greek", kGreek},
    {"tr", "Turkish", kTurkish, 0},
    {"az", "Azerbaijani", kTurkish, 0},
    {"he", "Hebrew", kHebrew},
    {"yi", "Yiddish", kHebrew},
    {"ar", "Arabic", kArabic},
    {"fa", "Persian", kArabic},
    {"ur", "Urdu", kArabic},
    {"lt", "Lithuanian", kBaltic, 0},
    {"lv", "Latvian", kBaltic, 1},
    {"et", "Estonian", kBaltic, 2},
    {"vi", "Vietnamese", kVietnamese, 0},
    {"th", "Thai", kThai},
    {"de", "German", kWestern, 1},
    {"fr", "French", kWestern, 0},
    {"es", "Spanish", kWestern, 2},
    {"it", "Italian", kWestern, 4},
    {"pt", "Portuguese", kWestern, 3},
    {"nl", "Dutch", kWestern, 5},
    {"da", "Danish", kWestern, 6},
    {"sv", "Swedish", kWestern, 7},
    {"no", "Norwegian", kWestern, 6},
    {"fi", "Finnish", kWestern, 10},
    {"is", "Icelandic", kWestern, 8},
    {"ca", "Catalan", kWestern, 9},
    {"eu", "Basque", kWestern},
    {"gl", "Galician", kWestern},
    {"ga", "Irish", kWestern},
    {"af", "Afrikaans", kWestern},
    {"en", "English", {}},
    {"id", "Indonesian", {}},
    {"ms", "Malay", {}},
};

// Other names of the same languages: codes and names people type.
constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
    {"zh", "zh-hans"},
    {"chinese", "zh-hans"},
    {"simplified chinese", "zh-hans"},
    {"traditional chinese", "zh-hant"},
    {"nb", "no"},
    {"nn", "no"},
    {"bokmål", "no"},
    {"nynorsk", "no"},
    {"farsi", "fa"},
    {"iw", "he"}, // the code Java and old systems use
    {"in", "id"},
    {"serbian latin", "sr-latn"},
};

// Matches the exact lower-case code and does not consult kAliases, so "zh" and "LV" both give
// null.
const Language* find(std::string_view code) {
    for (const Language& l : kLanguages)
        if (l.code == code)
            return &l;
    return nullptr;
}

using ascii::lower;
using ascii::trimmed;

// "zh_TW.UTF-8", "zh-Hant-HK", "sr@latin": the language and what follows it.
std::optional<std::string> codeOfLocale(const std::string& text) {
    std::string s = text.substr(0, text.find('.'));
    std::string modifier;
    if (const std::size_t at = s.find('@'); at != std::string::npos) {
        modifier = s.substr(at + 1);
        s.resize(at);
    }
    std::replace(s.begin(), s.end(), '_', '-');
    const std::size_t dash = s.find('-');
    const std::string language = s.substr(0, dash);
    // The rest keeps its leading dash, so that the searches below match only at the start of a
    // subtag: "zh-hant-hk" splits into "zh" and "-hant-hk".
    const std::string rest = dash == std::string::npos ? "" : s.substr(dash);
    // Turns away "c" as too short and "posix" as too long, so these locales name no language.
    if (language.size() < 2 || language.size() > 3 ||
        !std::all_of(language.begin(), language.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        return std::nullopt;
    if (language == "zh") {
        const bool traditional =
            rest.find("-hant") != std::string::npos || rest.find("-tw") != std::string::npos ||
            rest.find("-hk") != std::string::npos || rest.find("-mo") != std::string::npos;
        // An explicit script outweighs the region: "zh-hans-hk" counts as traditional by its
        // "-hk", yet gives "zh-hans". A bare "zh" gives "zh-hans" too.
        return traditional && rest.find("-hans") == std::string::npos ? "zh-hant" : "zh-hans";
    }
    if (language == "sr" && (modifier == "latin" || rest.find("-latn") != std::string::npos))
        return "sr-latn";
    // The language alone is compared, so "nb-no" becomes "no" and "iw-il" becomes "he".
    for (const auto& [alias, code] : kAliases)
        if (alias == language)
            return std::string(code);
    if (find(language))
        return language;
    return std::nullopt;
}

} // namespace

std::optional<std::string> languageCode(std::string_view text) {
    // Lowered once here, since the codes and aliases are stored in lower case and codeOfLocale
    // accepts only lower-case letters.
    const std::string s = lower(trimmed(text));
    if (s.empty())
        return std::nullopt;
    for (const Language& l : kLanguages)
        if (l.code == s || lower(l.name) == s)
            return std::string(l.code);
    for (const auto& [alias, code] : kAliases)
        if (alias == s)
            return std::string(code);
    // Reached only when the whole text is no code, name or alias; "pt-br" gets here and is reduced
    // to "pt".
    return codeOfLocale(s);
}

std::string_view languageName(std::string_view code) {
    const Language* l = find(code);
    return l ? l->name : std::string_view();
}

std::optional<std::size_t> alphabetOf(std::string_view code) {
    const Language* l = find(code);
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (!l || l->alphabet < 0)
        return std::nullopt;
    return static_cast<std::size_t>(l->alphabet);
}

std::span<const LegacyEncoding> encodingsOf(std::string_view code) {
    const Language* l = find(code);
    // An empty span can also mean a known language without encodings to favour, such as "en".
    return l ? l->encodings : std::span<const LegacyEncoding>();
}

ReadingLanguages storedLanguages(std::string_view stored) {
    ReadingLanguages codes;
    while (!stored.empty()) {
        const std::size_t comma = stored.find(',');
        const std::string code = lower(trimmed(stored.substr(0, comma)));
        if (find(code))
            codes.push_back(code);
        // Each round drops the text through its comma, so the loop ends; "LV, xx,lv" collects "lv"
        // twice, skips "xx", and the join below leaves one "lv".
        stored = comma == std::string_view::npos ? std::string_view() : stored.substr(comma + 1);
    }
    return joinedLanguages(codes, {});
}

// Writes the codes as given, without checking them; storedLanguages does the filtering when the
// text is read back.
std::string storedForm(const ReadingLanguages& codes) {
    std::string out;
    for (const std::string& code : codes)
        out += (out.empty() ? "" : ",") + code;
    return out;
}

// Repeats inside `first` are dropped as well, which is why callers with a single list pass an
// empty second one. Joining "lv", "ru" with "ru", "en" gives "lv", "ru", "en".
ReadingLanguages joinedLanguages(const ReadingLanguages& first, const ReadingLanguages& then) {
    ReadingLanguages out;
    for (const ReadingLanguages* list : {&first, &then})
        for (const std::string& code : *list)
            if (std::find(out.begin(), out.end(), code) == out.end())
                out.push_back(code);
    return out;
}

ReadingLanguages languagesOfLocales(const std::vector<std::string>& locales) {
    ReadingLanguages codes;
    // Uses codeOfLocale rather than languageCode, so an English name such as "Latvian" is not
    // accepted here. "en_GB.UTF-8" and "en-US" both give "en", which the join keeps once.
    for (const std::string& locale : locales)
        if (auto code = codeOfLocale(lower(trimmed(locale))))
            codes.push_back(*code);
    return joinedLanguages(codes, {});
}

} // namespace caplumina
