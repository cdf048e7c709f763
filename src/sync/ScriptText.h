#pragma once
// Text rules for what script runners print: strict UTF-8 (the parser's
// utf8::isValid) and the two kinds of trimming the poller applies (white space
// only, or white space and line ends), with the Unicode space separators
// counted as white space.

#include <string>
#include <string_view>

namespace caplumina {

/// Removes tabs and Unicode space separators (category Zs) from both ends.
/// Line ends stay.
std::string trimWhitespace(std::string_view text);

/// Removes tabs, Unicode space separators and line ends (U+000A to U+000D,
/// U+0085, U+2028, U+2029) from both ends.
std::string trimWhitespaceAndNewlines(std::string_view text);

/// What a script runner returns for one stream: the bytes as UTF-8, empty
/// when they are not well-formed, trimmed of white space and line ends.
std::string decodeScriptOutput(std::string_view bytes);

} // namespace caplumina
