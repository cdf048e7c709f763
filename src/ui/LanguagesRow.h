#pragma once
// The decisions behind the preferences window's "Subtitle languages" row: a
// text field where the user lists the languages they read, most read first
// ("Latvian, Russian" or "lv, ru"), and a note under it. The languages break
// ties when a short file's encoding is in doubt; the system locale's
// languages count after them.

#include "subtitles/ReadingLanguages.h"

#include <string>
#include <vector>

namespace caplumina {

struct LanguagesRow {
    static constexpr const char* kLabel = "Subtitle languages";
    static constexpr const char* kPlaceholder = "e.g. Latvian, Russian";
    static constexpr const char* kUnknownPrefix = "Not known: ";
    static constexpr const char* kLocalePrefix = "From the system: ";
    static constexpr const char* kHint = "Tells short files\u2019 code pages apart";

    /// What the field holds: the languages' names, comma-separated.
    static std::string text(const ReadingLanguages& codes);

    struct Parsed {
        ReadingLanguages codes;           // in the order typed, each once
        std::vector<std::string> unknown; // the entries that name no language known
    };
    /// The entries of `text`, separated by commas or semicolons, read as
    /// codes, locale names or English names.
    static Parsed parse(const std::string& text);

    /// The note: the entries not understood, else the locale's languages
    /// that count after the chosen ones, else what the row is for.
    static std::string note(const std::vector<std::string>& unknown, const ReadingLanguages& chosen,
                            const ReadingLanguages& locale);
};

} // namespace caplumina
