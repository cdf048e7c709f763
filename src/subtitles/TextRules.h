#pragma once
// The text rules of the subtitle grammar, written as linear scans over UTF-8.
//
// The grammar is defined by regular expressions in ICU's dialect
// (kTimestampPattern, kHtmlTagPattern, kAssTagPattern, and the blank-run
// rule kBlankRunPattern, which the parser's block scanner follows line by
// line). The scans here give exactly the matches ICU's engine gives
// (leftmost, greedy with backtracking, ICU's \s and \d); tests hold them
// against icu::RegexMatcher. They also stay linear where a
// backtracking engine is quadratic (a long run of "<" without ">").

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace caplumina::rules {

inline constexpr const char* kTimestampPattern =
    R"((\d{1,2}):(\d{2}):(\d{2})[,.](\d{1,3})\s*-->\s*(\d{1,2}):(\d{2}):(\d{2})[,.](\d{1,3}))";
inline constexpr const char* kHtmlTagPattern = "<[^>]+>";
inline constexpr const char* kAssTagPattern = R"(\{[^}]*\})";
inline constexpr const char* kBlankRunPattern = R"(\n\s*\n)";

/// ICU's regular-expression \s: the White_Space property (includes U+000B, U+0085).
bool isRegexSpace(char32_t c);
/// ICU's regular-expression \d: general category Nd, any script.
bool isRegexDigit(char32_t c);
/// Tab and the space separators (Zs): the white space of blank lines.
bool isBlankSpace(char32_t c);
/// Blank space plus the line breaks U+000A-U+000D, U+0085, U+2028, U+2029: trimmed from texts.
bool isSpaceOrNewline(char32_t c);

/// CR LF pairs become LF, then every other CR becomes LF, in place; returns the new size.
std::size_t normalizeLineEnds(char* text, std::size_t size);

/// Removes, in place, the control characters no text shows: C0 controls but
/// those the grammar reads as white space (tab, LF, VT, FF), DEL, and the C1
/// controls but NEL (a NUL or an escape byte left in a file, a Latin-1
/// reading of a byte Windows-1252 leaves undefined); returns the new size.
/// `text` is UTF-8 with LF line ends.
std::size_t dropControlCharacters(char* text, std::size_t size);

/// True when `line` is empty or holds only isRegexSpace characters.
bool isRegexSpaceLine(std::string_view line);

/// The first match of kTimestampPattern in `line`: its span and eight groups.
struct TimestampMatch {
    std::size_t begin = 0, end = 0;
    std::array<std::string_view, 8> groups;
};
std::optional<TimestampMatch> findTimestamp(std::string_view line);

/// When `line` starts with the form nearly every file writes,
/// "HH:MM:SS,mmm --> HH:MM:SS,mmm" (ASCII digits, either fraction mark),
/// the start and end seconds of what findTimestamp would match there.
bool canonicalTimestampSeconds(std::string_view line, double& start, double& end);

/// `text` without leading and trailing isSpaceOrNewline characters.
std::string_view trimSpaceAndNewlines(std::string_view text);

/// True when `line` is empty or holds only isBlankSpace characters.
bool isBlankLine(std::string_view line);

/// A match that a tag removal deleted: where it began in the input, and
/// where it stood in what was appended (counted from the first byte appended).
struct RemovedMatch {
    std::size_t in = 0, out = 0;
    std::string_view match;
};

/// Appends `text` to `out` with every match of kHtmlTagPattern deleted; each
/// deletion is added to `removed` when given.
void appendWithoutHtmlTags(std::string_view text, std::string& out,
                           std::vector<RemovedMatch>* removed = nullptr);
/// Appends `text` to `out` with every match of kAssTagPattern deleted.
void appendWithoutAssTags(std::string_view text, std::string& out,
                          std::vector<RemovedMatch>* removed = nullptr);

} // namespace caplumina::rules
