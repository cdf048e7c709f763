#pragma once
// The languages the user reads, and the legacy encodings their subtitle files
// come in. A short file gives the decoding little to go on: one line of
// Latvian reads nearly as well in a Central European code page, one of
// Turkish in the Western one. The user's own languages (the preference
// "Subtitle languages", then the system locale's) break such ties.

#include "subtitles/Decoding.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace caplumina {

/// Language codes ("lv", "zh-hant"), the language the user reads most first.
using ReadingLanguages = std::vector<std::string>;

/// The code of the language that `text` names: a code ("lv", "LV"), a
/// locale name ("lv_LV.UTF-8", "zh-TW", "sr@latin") or an English name
/// ("Latvian", "traditional chinese"); none for a language the decoding
/// knows nothing of.
std::optional<std::string> languageCode(std::string_view text);

/// The English name of a code languageCode gives ("Latvian"); empty for others.
std::string_view languageName(std::string_view code);

/// The legacy encodings files in the language `code` are written in, the
/// commonest first; empty for an unknown code.
std::span<const LegacyEncoding> encodingsOf(std::string_view code);

/// For a language written in Latin letters, which of the alphabets of its
/// encodings' writing profile ('|'-separated, WritingProfile) is its own.
std::optional<std::size_t> alphabetOf(std::string_view code);

/// Where the preference "Subtitle languages" is stored: the codes, most
/// read first, joined by commas ("lv,ru").
inline constexpr const char* kSubtitleLanguagesKey = "SubtitleLanguages";

/// The codes of a stored preference, unknown and repeated ones left out.
ReadingLanguages storedLanguages(std::string_view stored);
/// `codes` as the preference stores them.
std::string storedForm(const ReadingLanguages& codes);

/// `first`, then the languages of `then` not in it yet, each once.
ReadingLanguages joinedLanguages(const ReadingLanguages& first, const ReadingLanguages& then);

/// The known languages of locale names (as the system lists them, "lv-LV",
/// "en_GB.UTF-8"), in order, each once; "C" and "POSIX" name none.
ReadingLanguages languagesOfLocales(const std::vector<std::string>& locales);

} // namespace caplumina
