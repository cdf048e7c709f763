#pragma once
// One subtitle cue: shown from `start` to `end`, in seconds of subtitle time.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace caplumina {

/// Styles a file marks on part of a cue's text (<i>, {\i1}, ...), as bits.
enum StyleBits : std::uint8_t { kItalic = 1, kBold = 2, kUnderline = 4 };

/// A run of a cue's text in one style: bytes [begin, end) of `Cue::text`.
struct StyleSpan {
    std::uint32_t begin = 0, end = 0;
    std::uint8_t style = 0; // StyleBits
    bool operator==(const StyleSpan&) const = default;
};

/// The styled runs of a cue, held by value: iterate them, or view them as a span.
class StyleSpans {
public:
    StyleSpans() = default;
    StyleSpans(const StyleSpan* p, std::uint32_t n) : p_(p), n_(n) {}
    explicit StyleSpans(const StyleSpan& one) : one_(one), n_(1) {}
    const StyleSpan* data() const { return p_ ? p_ : &one_; }
    const StyleSpan* begin() const { return data(); }
    const StyleSpan* end() const { return data() + n_; }
    std::size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    const StyleSpan& operator[](std::size_t i) const { return data()[i]; }
    std::span<const StyleSpan> view() const& { return {data(), n_}; }

private:
    StyleSpan one_{};
    const StyleSpan* p_ = nullptr;
    std::uint32_t n_ = 0;
};

/// The style a file gives a cue: its styled runs and whether it is placed at
/// the top ({\an8} and the like). One word in size: nothing at all for a
/// plain cue, the cue's one span and placement held in the word itself for
/// most styled ones ("<i>...</i>", "{\an8}"), a block for the rest. A big
/// file's cue list stays small and quick to make and free.
class CueStyle {
public:
    CueStyle() = default;
    CueStyle(std::span<const StyleSpan> spans, bool top) {
        if (spans.empty() && !top)
            return;
        if (spans.size() <= 1 && (spans.empty() || fitsInline(spans[0]))) {
            word_ = kInline | (top ? kTop : 0);
            if (!spans.empty())
                word_ |= kOneSpan | std::uint64_t{spans[0].style & 7u} << 3 |
                         std::uint64_t{spans[0].begin} << kBeginShift |
                         std::uint64_t{spans[0].end} << kEndShift;
            return;
        }
        auto* b = static_cast<Block*>(std::malloc(sizeof(Block) + spans.size_bytes()));
        if (!b)
            throw std::bad_alloc();
        b->count = static_cast<std::uint32_t>(spans.size());
        b->top = top;
        std::memcpy(b->spans(), spans.data(), spans.size_bytes());
        word_ = reinterpret_cast<std::uintptr_t>(b);
    }
    CueStyle(std::initializer_list<StyleSpan> spans, bool top)
        : CueStyle(std::span<const StyleSpan>(spans.begin(), spans.size()), top) {}
    CueStyle(const CueStyle& o) : CueStyle(o.spans().view(), o.top()) {}
    CueStyle& operator=(const CueStyle& o) {
        if (this != &o)
            *this = CueStyle(o);
        return *this;
    }
    CueStyle(CueStyle&& o) noexcept : word_(o.word_) { o.word_ = 0; }
    CueStyle& operator=(CueStyle&& o) noexcept {
        std::swap(word_, o.word_);
        return *this;
    }
    ~CueStyle() {
        if (block())
            std::free(block());
    }

    /// The styled runs of the text, in order, none overlapping.
    StyleSpans spans() const {
        if (const Block* b = block())
            return {b->spans(), b->count};
        if (!(word_ & kOneSpan))
            return {};
        return StyleSpans(StyleSpan{static_cast<std::uint32_t>((word_ >> kBeginShift) & kFieldMask),
                                    static_cast<std::uint32_t>((word_ >> kEndShift) & kFieldMask),
                                    static_cast<std::uint8_t>((word_ >> 3) & 7u)});
    }
    bool top() const {
        if (const Block* b = block())
            return b->top;
        return word_ & kTop;
    }

    bool operator==(const CueStyle& o) const {
        const StyleSpans a = spans(), b = o.spans();
        return top() == o.top() && std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    struct Block {
        std::uint32_t count;
        bool top;
        StyleSpan* spans() { return reinterpret_cast<StyleSpan*>(this + 1); }
        const StyleSpan* spans() const { return reinterpret_cast<const StyleSpan*>(this + 1); }
    };
    static_assert(sizeof(Block) % alignof(StyleSpan) == 0 && alignof(Block) >= 2);

    // The word's layout when it holds the style itself: bit 0 set (a block's
    // address never has it), then top, one span, its style bits, begin, end.
    static constexpr std::uint64_t kInline = 1, kTop = 2, kOneSpan = 4;
    static constexpr int kBeginShift = 6, kEndShift = 35;
    static constexpr std::uint64_t kFieldMask = (std::uint64_t{1} << 29) - 1;
    static bool fitsInline(const StyleSpan& s) {
        return s.begin <= kFieldMask && s.end <= kFieldMask && s.style < 8;
    }

    Block* block() const {
        return word_ && !(word_ & kInline)
                   ? reinterpret_cast<Block*>(static_cast<std::uintptr_t>(word_))
                   : nullptr;
    }

    std::uint64_t word_ = 0;
};

struct Cue {
    double start = 0;
    double end = 0;
    std::string text; // lines joined by a single line feed, markup removed
    CueStyle style{}; // what the markup said

    bool operator==(const Cue&) const = default;
};

} // namespace caplumina
