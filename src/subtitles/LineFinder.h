#pragma once
// Finds the line feeds of a text in increasing order. Subtitle lines are
// short (twenty to forty bytes), so a memchr call per line spends most of its
// time starting up; this looks at 64 bytes at a time and keeps the positions
// of their line feeds as a bit mask, so most lines cost a bit scan.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace caplumina {

class LineFinder {
public:
    explicit LineFinder(std::string_view text) : p_(text.data()), n_(text.size()) { load(0); }

    /// The position of the first line feed at or after `from`, or npos.
    /// Calls must not go backwards: `from` is at least the last answer.
    std::size_t next(std::size_t from) {
        if (from >= n_)
            return std::string_view::npos;
        while (from >= base_ + kBlock) // beyond the current block
            load((from / kBlock) * kBlock);
        const std::size_t shift = from - base_;
        std::uint64_t m = mask_ & (~std::uint64_t{0} << shift);
        while (m == 0) {
            if (base_ + kBlock >= n_)
                return std::string_view::npos;
            load(base_ + kBlock);
            m = mask_;
        }
        return base_ + static_cast<std::size_t>(std::countr_zero(m));
    }

private:
    static constexpr std::size_t kBlock = 64;

    void load(std::size_t base) {
        base_ = base;
        if (n_ - base >= kBlock) {
            mask_ = fullBlock(p_ + base);
            return;
        }
        std::uint64_t m = 0; // the text's last, partial block
        for (std::size_t i = base; i < n_; ++i)
            if (p_[i] == '\n')
                m |= std::uint64_t{1} << (i - base);
        mask_ = m;
    }

    static std::uint64_t fullBlock(const char* s) {
#if defined(__SSE2__)
        const __m128i nl = _mm_set1_epi8('\n');
        std::uint64_t m = 0;
        for (int k = 0; k < 4; ++k) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * k));
            auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, nl)));
            m |= std::uint64_t{bits} << (16 * k);
        }
        return m;
#else
        std::uint64_t m = 0;
        for (std::size_t i = 0; i < kBlock; ++i)
            if (s[i] == '\n')
                m |= std::uint64_t{1} << i;
        return m;
#endif
    }

    const char* p_;
    std::size_t n_;
    std::size_t base_ = 0;
    std::uint64_t mask_ = 0;
};

} // namespace caplumina
