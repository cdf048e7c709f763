/*
 * Converts between the languages field's text and a list of language codes, and picks the note
 * below the field. parse() splits what was typed into known codes and unknown entries; note()
 * takes such unknown entries and reuses text() to name the locale's languages.
 */
#include "ui/LanguagesRow.h"

#include <algorithm>

namespace caplumina {

namespace {

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : ", ") + p;
    return out;
}

std::vector<std::string> names(const ReadingLanguages& codes) {
    std::vector<std::string> out;
    for (const std::string& code : codes)
        out.emplace_back(languageName(code));
    return out;
}

} // namespace

std::string LanguagesRow::text(const ReadingLanguages& codes) {
    return joined(names(codes));
}

LanguagesRow::Parsed LanguagesRow::parse(const std::string& text) {
    Parsed p;
    std::size_t from = 0;
    // The bound includes size(): after a trailing comma, as in "lv,", from is 3 and substr(3)
    // yields an empty entry, which is skipped like a blank one.
    while (from <= text.size()) {
        const std::size_t sep = text.find_first_of(",;", from);
        const std::string entry =
            text.substr(from, sep == std::string::npos ? std::string::npos : sep - from);
        if (entry.find_first_not_of(" \t") != std::string::npos) {
            if (auto code = languageCode(entry)) {
                // A repeated language keeps its first place, since the order typed is the order of
                // preference.
                if (std::find(p.codes.begin(), p.codes.end(), *code) == p.codes.end())
                    p.codes.push_back(*code);
            } else {
                // Trimmed for display in the note: " Klingon " has b = 1 and e = 7, which keeps 7
                // characters.
                const std::size_t b = entry.find_first_not_of(" \t");
                const std::size_t e = entry.find_last_not_of(" \t");
                p.unknown.push_back(entry.substr(b, e - b + 1));
            }
        }
        if (sep == std::string::npos)
            break;
        from = sep + 1;
    }
    return p;
}

std::string LanguagesRow::note(const std::vector<std::string>& unknown,
                               const ReadingLanguages& chosen, const ReadingLanguages& locale) {
    if (!unknown.empty())
        return kUnknownPrefix + joined(unknown);
    // With lv chosen and a locale of lv and en, only en is left to name.
    ReadingLanguages more;
    for (const std::string& code : locale)
        if (std::find(chosen.begin(), chosen.end(), code) == chosen.end())
            more.push_back(code);
    if (!more.empty())
        return kLocalePrefix + text(more);
    return kHint;
}

} // namespace caplumina
