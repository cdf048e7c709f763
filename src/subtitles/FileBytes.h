#pragma once
// Reading a whole file into memory in one piece.

#include "subtitles/Expected.h"
#include "subtitles/SRTParseError.h"

#include <memory>
#include <string>
#include <string_view>

namespace caplumina {

/// Bytes in a buffer that is not zero-filled first: big files are written
/// into it at once, and clearing them before would cost a pass of its own.
/// A buffer is either from malloc (writable) or a file mapped read-only
/// under the guard of MappingGuard.h.
struct ByteBuffer {
    struct Free {
        Free() noexcept : mappedLength(0), guardSlot(-1), file(-1) {}
        Free(std::size_t mapped, int slot, int fd) noexcept
            : mappedLength(mapped), guardSlot(slot), file(fd) {}
        std::size_t mappedLength; // a mapping of this many bytes, else malloc's
        int guardSlot;            // the mapping's guard
        int file;                 // the mapped file, open to see whether it changed size
        void operator()(char* p) const;
    };
    std::unique_ptr<char[], Free> data;
    std::size_t size = 0;
    std::string_view view() const { return {data.get(), size}; }
    /// From malloc: may be written, and its bytes taken over with `data.release()`.
    bool writable() const { return data.get_deleter().mappedLength == 0; }
    /// A mapped file that another program cut short (or made longer) since
    /// it was mapped: what was read of it is not the file. The pages it lost
    /// read as zeros.
    bool changed() const;
    /// Room for `capacity` bytes, size 0. Big buffers ask for huge pages:
    /// faulting in 4 KiB pages one by one costs more than parsing them.
    static ByteBuffer uninitialized(std::size_t capacity);
};

/// The size of the huge pages that adviseHugePages asks for.
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

/// Asks for huge pages on the whole 2 MiB pages inside [p, p + size): a hint
/// for big blocks written once from start to end, where faulting in 4 KiB
/// pages one by one costs more than the work done in them.
void adviseHugePages(const void* p, std::size_t size);

/// Faults in the whole pages inside [p, p + size) for writing, where the
/// system offers that in one call: threads that each do it for their own
/// part of one fresh block share the kernel's work of clearing its pages.
void prefaultForWriting(void* p, std::size_t size);

/// More than any subtitle file holds: larger files are refused unread.
inline constexpr std::size_t kMaxFileBytes = std::size_t{512} << 20;

/// The bytes of the regular file at `path` (links followed), or why not: the
/// operating system's error (a folder reads as EISDIR, an allocation failure
/// as ENOMEM), or a refusal of anything else that is not a regular file
/// (opened without blocking, so a pipe without a writer cannot hang it) and
/// of a file of more than `limit` bytes. A big file that keeps its size while
/// it is opened comes mapped (see ByteBuffer::writable): its pages are the
/// system's file cache, neither cleared nor copied. Keep a mapping only for
/// the parse: another program cutting the file short under it would make
/// reading the lost pages fault.
Expected<ByteBuffer, FileReadError> readFileBuffer(const std::string& path,
                                                   std::size_t limit = kMaxFileBytes);

} // namespace caplumina
