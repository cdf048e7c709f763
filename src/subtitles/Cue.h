#pragma once
// One subtitle cue: shown from `start` to `end`, in seconds of subtitle time.

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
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

/// The storage of cue texts: one block of bytes shared by the texts that
/// lie in it, freed with the last of them. A parsed file's texts all lie in
/// one block, so a cue costs no allocation of its own; moving or copying a
/// cue list keeps every text valid, as each cue holds its block.
class CueTextBlock {
public:
    CueTextBlock(const CueTextBlock&) = delete;
    CueTextBlock& operator=(const CueTextBlock&) = delete;

    /// A block that takes over `data` (from malloc, freed with free) and
    /// holds `references` references to begin with.
    static CueTextBlock* adopt(char* data, std::uint64_t references) {
        auto* b = static_cast<CueTextBlock*>(std::malloc(sizeof(CueTextBlock)));
        if (!b) {
            std::free(data);
            throw std::bad_alloc();
        }
        return new (b) CueTextBlock(data, references, true);
    }
    /// A block holding a copy of `text`, with one reference.
    static CueTextBlock* copyOf(std::string_view text) {
        auto* b = static_cast<CueTextBlock*>(std::malloc(sizeof(CueTextBlock) + text.size()));
        if (!b)
            throw std::bad_alloc();
        char* data = reinterpret_cast<char*>(b + 1);
        if (!text.empty())
            std::memcpy(data, text.data(), text.size());
        return new (b) CueTextBlock(data, 1, false);
    }

    const char* data() const { return data_; }
    /// The bytes, for the parser while it writes them; a block's bytes do not
    /// change once cues view them.
    char* mutableData() { return data_; }
    /// Gives the bytes a new size, keeping those before it (they may move).
    void resize(std::size_t size) {
        if (!owned_)
            return;
        if (void* p = std::realloc(data_, size == 0 ? 1 : size))
            data_ = static_cast<char*>(p);
        else if (size != 0)
            throw std::bad_alloc();
    }

    void retain() { refs_.fetch_add(1, std::memory_order_relaxed); }
    /// Adds `count` references at once (a count below zero wraps around).
    void addReferences(std::uint64_t count) {
        if (refs_.fetch_add(count, std::memory_order_acq_rel) + count == 0)
            destroy();
    }
    void release() {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            destroy();
    }

private:
    CueTextBlock(char* data, std::uint64_t refs, bool owned)
        : refs_(refs), data_(data), owned_(owned) {}
    void destroy() {
        if (owned_)
            std::free(data_);
        this->~CueTextBlock();
        std::free(this);
    }

    std::atomic<std::uint64_t> refs_;
    char* data_;
    bool owned_; // data_ is a malloc block of its own, not the bytes after this header
};

/// A cue's text: bytes of a CueTextBlock, read as a string view. Made from
/// any string, it copies it into a block of its own (cues made by hand).
class CueText {
public:
    CueText() = default;
    CueText(std::string_view text) { // NOLINT: implicit, as the std::string it replaces
        if (text.empty())
            return;
        if (text.size() > UINT32_MAX)
            throw std::length_error("cue text too long");
        block_ = CueTextBlock::copyOf(text);
        size_ = static_cast<std::uint32_t>(text.size());
    }
    CueText(const char* text) : CueText(std::string_view(text)) {}        // NOLINT
    CueText(const std::string& text) : CueText(std::string_view(text)) {} // NOLINT
    /// Bytes [offset, offset + size) of `block`, taking over one reference to it.
    CueText(CueTextBlock* block, std::uint32_t offset, std::uint32_t size)
        : block_(size ? block : nullptr), offset_(offset), size_(size) {
        if (block && !size)
            block->release();
    }

    CueText(const CueText& o) : block_(o.block_), offset_(o.offset_), size_(o.size_) {
        if (block_)
            block_->retain();
    }
    CueText(CueText&& o) noexcept : block_(o.block_), offset_(o.offset_), size_(o.size_) {
        o.block_ = nullptr;
        o.size_ = 0;
    }
    CueText& operator=(const CueText& o) {
        if (this != &o)
            *this = CueText(o);
        return *this;
    }
    CueText& operator=(CueText&& o) noexcept {
        std::swap(block_, o.block_);
        std::swap(offset_, o.offset_);
        std::swap(size_, o.size_);
        return *this;
    }
    ~CueText() {
        if (block_)
            block_->release();
    }

    std::string_view view() const {
        return block_ ? std::string_view(block_->data() + offset_, size_) : std::string_view();
    }
    operator std::string_view() const { return view(); } // NOLINT: reads as a string
    std::string str() const { return std::string(view()); }
    const char* data() const { return view().data(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const char* begin() const { return data(); }
    const char* end() const { return data() + size_; }
    char operator[](std::size_t i) const { return view()[i]; }
    std::size_t find(std::string_view s, std::size_t from = 0) const {
        return view().find(s, from);
    }
    std::size_t find(char c, std::size_t from = 0) const { return view().find(c, from); }

    friend bool operator==(const CueText& a, const CueText& b) { return a.view() == b.view(); }
    friend bool operator==(const CueText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const CueText& a, const char* b) { return a.view() == b; }
    friend bool operator==(const CueText& a, const std::string& b) { return a.view() == b; }

private:
    CueTextBlock* block_ = nullptr;
    std::uint32_t offset_ = 0, size_ = 0;
};

struct Cue {
    double start = 0;
    double end = 0;
    CueText text;     // lines joined by a single line feed, markup removed
    CueStyle style{}; // what the markup said

    bool operator==(const Cue&) const = default;
};

} // namespace caplumina
