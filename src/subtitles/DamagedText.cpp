#include "subtitles/DamagedText.h"

#include <cstdint>
#include <cstring>
#include <unicode/utf8.h>

namespace caplumina {

namespace {

// Windows-1252's characters for 0x80-0x9F; 0 where it has none.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t windows1252(unsigned char b) {
    if (b >= 0x80 && b <= 0x9F) {
        const char16_t c = kWindows1252High[b - 0x80];
        return c ? c : 0xFFFD;
    }
    return b; // 0xA0-0xFF are Latin-1's
}

char* put(char* out, char32_t c) {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Skips ASCII eight bytes at a time: most of a subtitle file is.
std::int64_t skipAscii(const std::uint8_t* s, std::int64_t i, std::int64_t n) {
    while (n - i >= 8) {
        std::uint64_t w;
        std::memcpy(&w, s + i, 8);
        if (w & 0x8080808080808080ULL)
            break;
        i += 8;
    }
    while (i < n && s[i] < 0x80)
        ++i;
    return i;
}

} // namespace

namespace utf8 {

constexpr std::int64_t kFarFromUtf8After = 64 * 1024;

Damage damage(std::string_view bytes) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto n = static_cast<std::int64_t>(bytes.size());
    Damage d;
    for (std::int64_t i = skipAscii(s, 0, n); i < n; i = skipAscii(s, i, n)) {
        UChar32 c;
        U8_NEXT(s, i, n, c);
        if (c >= 0) {
            ++d.good;
            continue;
        }
        ++d.damaged;
        // No more good characters than two bytes each can follow: once
        // they could not even match the damage, the count is done. A text
        // far from UTF-8 over its first 64 KiB (a big legacy file) is not
        // read to its end either.
        if (d.damaged > d.good + static_cast<std::size_t>(n - i) / 2 ||
            (i > kFarFromUtf8After && d.damaged > 2 * d.good + 64))
            return d;
    }
    return d;
}

ByteBuffer repaired(std::string_view bytes, bool atEnd) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto n = static_cast<std::int64_t>(bytes.size());
    // A byte becomes at most three, as U+FFFD or a Windows-1252 character.
    ByteBuffer out = ByteBuffer::uninitialized(bytes.size() * 3 + 1);
    char* t = out.data.get();
    std::int64_t i = 0;
    while (i < n) {
        const std::int64_t ascii = skipAscii(s, i, n);
        std::memcpy(t, s + i, static_cast<std::size_t>(ascii - i));
        t += ascii - i;
        i = ascii;
        if (i == n)
            break;
        const std::int64_t from = i;
        UChar32 c;
        U8_NEXT(s, i, n, c);
        if (c >= 0) {
            std::memcpy(t, s + from, static_cast<std::size_t>(i - from));
            t += i - from;
        } else if (i - from == 1 && !(atEnd && i == n && U8_IS_LEAD(s[from]))) {
            t = put(t, windows1252(s[from]));
        } else {
            t = put(t, 0xFFFD);
        }
    }
    out.size = static_cast<std::size_t>(t - out.data.get());
    return out;
}

} // namespace utf8

std::size_t lengthWithoutPadding(std::string_view bytes, std::size_t unitBytes) {
    std::size_t n = bytes.size();
    while (n > 0 && bytes[n - 1] == '\0')
        --n;
    if (unitBytes > 1)
        n = (n + unitBytes - 1) / unitBytes * unitBytes;
    return n < bytes.size() ? n : bytes.size();
}

} // namespace caplumina
