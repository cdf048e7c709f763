#pragma once
// UTF-8 helpers for the parser's hot loops. The validator follows the
// well-formed byte sequences of Unicode (no overlongs, no surrogates, nothing
// above U+10FFFF); a test holds it against ICU's strict converter.

#include <cstddef>
#include <string_view>

namespace caplumina::utf8 {

/// True when `bytes` is well-formed UTF-8.
bool isValid(std::string_view bytes);

/// Decodes the code point at `i` of well-formed UTF-8 and advances `i` past it.
inline char32_t next(std::string_view s, std::size_t& i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    if (c < 0xE0) {
        char32_t cp = (char32_t(c & 0x1F) << 6) | (b(i + 1) & 0x3F);
        i += 2;
        return cp;
    }
    if (c < 0xF0) {
        char32_t cp =
            (char32_t(c & 0x0F) << 12) | (char32_t(b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
        i += 3;
        return cp;
    }
    char32_t cp = (char32_t(c & 0x07) << 18) | (char32_t(b(i + 1) & 0x3F) << 12) |
                  (char32_t(b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F);
    i += 4;
    return cp;
}

/// Decodes the code point that ends just before `i` and moves `i` to its start.
inline char32_t previous(std::string_view s, std::size_t& i) {
    std::size_t k = i - 1;
    while (k > 0 && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80)
        --k;
    std::size_t j = k;
    char32_t cp = next(s, j);
    i = k;
    return cp;
}

} // namespace caplumina::utf8
