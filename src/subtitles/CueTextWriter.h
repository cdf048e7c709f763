#pragma once
// Writes the cue texts of one file into one block, and hands out the texts
// as views of it. The parser compacts texts into the buffer it reads them
// from (a text never ends after its source began, so a forward copy never
// overwrites what is still to be read), or into a fresh buffer when its
// source cannot be written.

#include "subtitles/Cue.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace caplumina {

class CueTextWriter {
public:
    /// Writes into `buffer` (from malloc, `capacity` bytes), which it takes over.
    CueTextWriter(char* buffer, std::size_t capacity)
        : block_(CueTextBlock::adopt(buffer, kWriterShare)), capacity_(capacity) {}
    /// Writes into a buffer of its own, `capacity` bytes to begin with.
    explicit CueTextWriter(std::size_t capacity) : CueTextWriter(allocate(capacity), capacity) {}
    CueTextWriter(const CueTextWriter&) = delete;
    CueTextWriter& operator=(const CueTextWriter&) = delete;
    /// The texts handed out own the block from here on.
    ~CueTextWriter() { block_->addReferences(handedOut_ - kWriterShare); }

    /// Where the next text goes: its bytes may be written there before `take`.
    char* cursor() { return block_->mutableData() + used_; }
    std::size_t room() const { return capacity_ - used_; }

    /// Copies `text` to the cursor and hands it out. `text` may lie in the
    /// block itself, at or after the cursor.
    CueText append(std::string_view text) {
        if (text.size() > room())
            grow(text.size());
        std::memmove(cursor(), text.data(), text.size());
        return take(text.size());
    }
    /// Hands out the `size` bytes written at the cursor.
    CueText take(std::size_t size) {
        if (size == 0)
            return {};
        if (used_ + size > UINT32_MAX)
            throw std::length_error("cue texts too long");
        const auto offset = static_cast<std::uint32_t>(used_);
        used_ += size;
        ++handedOut_;
        return CueText(block_, offset, static_cast<std::uint32_t>(size));
    }
    /// Gives back the room not written (while only this thread sees the texts).
    void shrink() {
        block_->resize(used_);
        capacity_ = used_;
    }

private:
    // The writer's own share of the references: while it lives, no text
    // handed out can free the block, and the texts' own references are added
    // in one step at the end rather than one atomic step each.
    static constexpr std::uint64_t kWriterShare = std::uint64_t{1} << 62;

    static char* allocate(std::size_t capacity) {
        auto* p = static_cast<char*>(std::malloc(capacity == 0 ? 1 : capacity));
        if (!p)
            throw std::bad_alloc();
        return p;
    }
    void grow(std::size_t more) {
        std::size_t wanted = capacity_ * 2 > used_ + more ? capacity_ * 2 : used_ + more;
        if (wanted > UINT32_MAX)
            throw std::length_error("cue texts too long");
        block_->resize(wanted);
        capacity_ = wanted;
    }

    CueTextBlock* block_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    std::uint64_t handedOut_ = 0;
};

} // namespace caplumina
