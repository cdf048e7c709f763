/*
 * Checks a byte string against the UTF-8 rules in one forward pass. The outer loop first jumps
 * over ASCII in blocks, then examines one character at the byte that stopped the jump, and goes
 * round again. Each round starts on a character boundary, so a stray continuation byte is seen as
 * a lead byte and rejected.
 */
#include "subtitles/Utf8.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace caplumina::utf8 {

bool isValid(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* end = p + bytes.size();
    while (p < end) {
        // Subtitle files are mostly ASCII: skip plain bytes 64 at a time,
        // then eight at a time up to the next other one.
#if defined(__SSE2__)
        while (end - p >= 64) {
            const auto* v = reinterpret_cast<const __m128i*>(p);
            const __m128i any =
                _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                             _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
            // The mask collects the top bit of each byte; a nonzero mask means non-ASCII somewhere
            // in the 64, which the smaller steps below then locate.
            if (_mm_movemask_epi8(any) != 0)
                break;
            p += 64;
        }
#endif
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            if (w & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p == end)
            break;
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        std::ptrdiff_t left = end - p;
        // C0 and C1 could only encode values below U+0080, so two-byte leads begin at C2.
        if (c >= 0xC2 && c <= 0xDF) {
            if (left < 2 || (p[1] & 0xC0) != 0x80)
                return false;
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (left < 3)
                return false;
            // Only the second byte's range depends on the lead: E0 80 80 fails because 80 is below
            // A0.
            unsigned char lo = 0x80, hi = 0xBF;
            if (c == 0xE0)
                lo = 0xA0; // overlong
            else if (c == 0xED)
                hi = 0x9F; // surrogates
            if (p[1] < lo || p[1] > hi || (p[2] & 0xC0) != 0x80)
                return false;
            p += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            if (left < 4)
                return false;
            unsigned char lo = 0x80, hi = 0xBF;
            if (c == 0xF0)
                lo = 0x90; // overlong
            else if (c == 0xF4)
                hi = 0x8F; // above U+10FFFF
            if (p[1] < lo || p[1] > hi || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80)
                return false;
            p += 4;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace caplumina::utf8
