#pragma once
// Finds the line ends of a text in increasing order: line feeds, and
// carriage returns not followed by one (a CR LF pair ends its line at the
// LF; the line's text stops before the CR). Subtitle lines are short (twenty
// to forty bytes), so a memchr call per line spends most of its time starting
// up; this looks at 64 bytes at a time and keeps the positions of their line
// ends as a bit mask, so most lines cost a bit scan. The same pass notes the
// carriage returns, the bytes that start markup ('<', '{', '&') and those
// that may be control characters no text shows, so that a cue's text is
// searched for them only when it has them.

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
    explicit LineFinder(std::string_view text)
        : p_(text.data()), n_(text.size()), controls_(mayHoldControls(text)) {
        load(0);
    }

    /// The position of the first line end at or after `from`, or npos.
    /// Calls must not go backwards: `from` is at least the last answer.
    std::size_t next(std::size_t from) {
        if (from >= n_) {
            while (base_ + kBlock < n_) // the rest is looked at all the same
                load(base_ + kBlock);
            return std::string_view::npos;
        }
        while (from >= base_ + kBlock) // beyond the current block
            load(base_ + kBlock);
        const std::size_t shift = from - base_;
        std::uint64_t m = ends_ & (~std::uint64_t{0} << shift);
        while (m == 0) {
            if (base_ + kBlock >= n_)
                return std::string_view::npos;
            load(base_ + kBlock);
            m = ends_;
        }
        return base_ + static_cast<std::size_t>(std::countr_zero(m));
    }

    /// Whether [begin, end) holds a carriage return, or a markup byte; `end`
    /// at most the last answer of `next` (or the text's end after its last).
    bool hasCarriageReturn(std::size_t begin, std::size_t end) const {
        return holds(cr_, lastCr_, begin, end);
    }
    bool hasMarkup(std::size_t begin, std::size_t end) const {
        return holds(markup_, lastMarkup_, begin, end);
    }
    /// Whether [begin, end) may hold a control character other than a line
    /// feed: a C0 control (tab and CR among them), DEL, or 0xC2 (which leads
    /// the C1 controls).
    bool hasControl(std::size_t begin, std::size_t end) const {
        return holds(control_, lastControl_, begin, end);
    }

private:
    static constexpr std::size_t kBlock = 64;

    struct Masks {
        std::uint64_t lf = 0, cr = 0, markup = 0, control = 0;
    };

    // Blocks load one after the other from the first, so the last CR and
    // markup byte before the current block are known.
    void load(std::size_t base) {
        if (base != 0) {
            if (cr_)
                lastCr_ = base_ + 64 - static_cast<std::size_t>(std::countl_zero(cr_));
            if (markup_)
                lastMarkup_ = base_ + 64 - static_cast<std::size_t>(std::countl_zero(markup_));
            if (control_)
                lastControl_ = base_ + 64 - static_cast<std::size_t>(std::countl_zero(control_));
        }
        base_ = base;
        Masks m = n_ - base >= kBlock ? fullBlock(p_ + base, controls_)
                                      : partialBlock(p_ + base, n_ - base);
        const bool lfAfter = n_ - base > kBlock && p_[base + kBlock] == '\n';
        const std::uint64_t lfNext = (m.lf >> 1) | (std::uint64_t{lfAfter} << 63);
        ends_ = m.lf | (m.cr & ~lfNext);
        cr_ = m.cr;
        markup_ = m.markup;
        control_ = m.control;
    }

    // `last` is one past the last such byte before the current block, or 0.
    bool holds(std::uint64_t mask, std::size_t last, std::size_t begin, std::size_t end) const {
        if (begin >= end)
            return false;
        if (end > base_) {
            const std::size_t lo = begin > base_ ? begin - base_ : 0, hi = end - base_;
            const std::uint64_t upTo = hi >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << hi) - 1;
            if (mask & upTo & (~std::uint64_t{0} << lo))
                return true;
        }
        return begin < base_ && last > begin;
    }

    static Masks partialBlock(const char* s, std::size_t size) {
        Masks m;
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint64_t bit = std::uint64_t{1} << i;
            m.lf |= s[i] == '\n' ? bit : 0;
            m.cr |= s[i] == '\r' ? bit : 0;
            m.markup |= s[i] == '<' || s[i] == '{' || s[i] == '&' ? bit : 0;
            const auto b = static_cast<unsigned char>(s[i]);
            m.control |= (b < 0x20 && b != '\n') || b == 0x7F || b == 0xC2 ? bit : 0;
        }
        return m;
    }

    // Whether `text` has a byte that may be a control character other than
    // a line feed. Nearly no file has one, and one quick pass over it spares
    // the blocks noting them.
    static bool mayHoldControls(std::string_view text) {
        const auto control = [](unsigned char b) {
            return (b < 0x20 && b != '\n' && b != '\r') || b == 0x7F || b == 0xC2;
        };
        std::size_t i = 0;
#if defined(__SSE2__)
        const __m128i lastControl = _mm_set1_epi8(0x1F), lf = _mm_set1_epi8('\n');
        const __m128i cr = _mm_set1_epi8('\r'), del = _mm_set1_epi8(0x7F);
        const __m128i c1Lead = _mm_set1_epi8(static_cast<char>(0xC2));
        for (; i + 16 <= text.size(); i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            const __m128i low =
                _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
                                 _mm_cmpeq_epi8(_mm_min_epu8(v, lastControl), v));
            const __m128i any =
                _mm_or_si128(low, _mm_or_si128(_mm_cmpeq_epi8(v, del), _mm_cmpeq_epi8(v, c1Lead)));
            if (_mm_movemask_epi8(any) != 0)
                return true;
        }
#endif
        for (; i < text.size(); ++i)
            if (control(static_cast<unsigned char>(text[i])))
                return true;
        return false;
    }

    static Masks fullBlock(const char* s, bool controls) {
#if defined(__SSE2__)
        const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
        const __m128i lt = _mm_set1_epi8('<'), brace = _mm_set1_epi8('{'), amp = _mm_set1_epi8('&');
        const __m128i lastControl = _mm_set1_epi8(0x1F), del = _mm_set1_epi8(0x7F);
        const __m128i c1Lead = _mm_set1_epi8(static_cast<char>(0xC2));
        Masks m;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * k));
            const auto bits = [](__m128i eq) {
                return std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(eq))};
            };
            const std::uint64_t lfBits = bits(_mm_cmpeq_epi8(v, lf));
            m.lf |= lfBits << (16 * k);
            m.cr |= bits(_mm_cmpeq_epi8(v, cr)) << (16 * k);
            m.markup |=
                bits(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, brace)),
                                  _mm_cmpeq_epi8(v, amp)))
                << (16 * k);
            // Bytes up to 0x1F (unsigned) but LF, DEL, 0xC2: tab, CR, VT and FF
            // are noted too, and kept by the copy that drops the others.
            if (!controls)
                continue;
            const std::uint64_t low = bits(_mm_cmpeq_epi8(_mm_min_epu8(v, lastControl), v));
            m.control |= ((low & ~lfBits) |
                          bits(_mm_or_si128(_mm_cmpeq_epi8(v, del), _mm_cmpeq_epi8(v, c1Lead))))
                         << (16 * k);
        }
        return m;
#else
        Masks m = partialBlock(s, kBlock);
        if (!controls)
            m.control = 0;
        return m;
#endif
    }

    const char* p_;
    std::size_t n_;
    std::size_t base_ = 0;
    std::uint64_t ends_ = 0, cr_ = 0, markup_ = 0, control_ = 0;
    std::size_t lastCr_ = 0, lastMarkup_ = 0, lastControl_ = 0;
    bool controls_ = false; // whether the text may hold control characters at all
};

} // namespace caplumina
