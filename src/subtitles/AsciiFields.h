#pragma once
// The small text steps of reading a file's named fields (ASS sections and
// styles, language codes and locale names), which are ASCII whatever the
// text around them.

#include <string>
#include <string_view>

namespace caplumina::ascii {

/// `s` with A to Z in lower case, every other byte as it is.
inline std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return out;
}

/// `s` without the spaces and tabs around it.
inline std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace caplumina::ascii
