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

/// The style a file gives a cue: its styled runs and whether it is placed at
/// the top ({\an8} and the like). A value that costs one pointer when the
/// cue has none, as nearly all have, and one allocation when it has some: a
/// big file's cue list stays small and quick to make and free.
class CueStyle {
public:
    CueStyle() = default;
    CueStyle(std::span<const StyleSpan> spans, bool top) {
        if (spans.empty() && !top)
            return;
        data_.reset(static_cast<Block*>(std::malloc(sizeof(Block) + spans.size_bytes())));
        if (!data_)
            throw std::bad_alloc();
        data_->count = static_cast<std::uint32_t>(spans.size());
        data_->top = top;
        if (!spans.empty())
            std::memcpy(data_->spans(), spans.data(), spans.size_bytes());
    }
    CueStyle(std::initializer_list<StyleSpan> spans, bool top)
        : CueStyle(std::span<const StyleSpan>(spans.begin(), spans.size()), top) {}
    CueStyle(const CueStyle& o) : CueStyle(o.spans(), o.top()) {}
    CueStyle& operator=(const CueStyle& o) {
        if (this != &o)
            *this = CueStyle(o);
        return *this;
    }
    CueStyle(CueStyle&&) noexcept = default;
    CueStyle& operator=(CueStyle&&) noexcept = default;

    /// The styled runs of the text, in order, none overlapping.
    std::span<const StyleSpan> spans() const {
        return data_ ? std::span<const StyleSpan>(data_->spans(), data_->count)
                     : std::span<const StyleSpan>();
    }
    bool top() const { return data_ && data_->top; }

    bool operator==(const CueStyle& o) const {
        const auto a = spans(), b = o.spans();
        return top() == o.top() && std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    struct Block {
        std::uint32_t count;
        bool top;
        StyleSpan* spans() { return reinterpret_cast<StyleSpan*>(this + 1); }
    };
    static_assert(sizeof(Block) % alignof(StyleSpan) == 0);
    struct Free {
        void operator()(Block* b) const { std::free(b); }
    };
    std::unique_ptr<Block, Free> data_;
};

struct Cue {
    double start = 0;
    double end = 0;
    std::string text; // lines joined by a single line feed, markup removed
    CueStyle style{}; // what the markup said

    bool operator==(const Cue&) const = default;
};

} // namespace caplumina
