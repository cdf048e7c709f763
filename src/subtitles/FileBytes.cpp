#include "subtitles/FileBytes.h"

#include "core/StatusLine.h"
#include "subtitles/MappingGuard.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace caplumina {

void ByteBuffer::Free::operator()(char* p) const {
    if (!mappedLength) {
        std::free(p);
        return;
    }
    mapping_guard::withdraw(guardSlot);
    ::munmap(p, mappedLength);
    if (file >= 0)
        ::close(file);
}

bool ByteBuffer::changed() const {
    if (writable())
        return false;
    // A cut inside the last page takes no page away, so it faults nowhere:
    // the size tells it.
    const Free& mapping = data.get_deleter();
    struct stat st {};
    return mapping_guard::wasCut(mapping.guardSlot) || ::fstat(mapping.file, &st) != 0 ||
           static_cast<std::uintmax_t>(st.st_size) != mapping.mappedLength;
}

#if defined(MADV_HUGEPAGE) || defined(MADV_POPULATE_WRITE)
namespace {
// Advises `advice` on the whole pages of `page` bytes inside [p, p + size).
// Advice is a hint: failure (an older kernel) costs only speed.
void adviseWholePages(const void* p, std::size_t size, std::uintptr_t page, int advice) {
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t last = (begin + size) / page * page;
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, advice);
}
} // namespace
#endif

void adviseHugePages(const void* p, std::size_t size) {
    // Systems without transparent huge pages have no such advice.
#ifdef MADV_HUGEPAGE
    adviseWholePages(p, size, kHugePageBytes, MADV_HUGEPAGE);
#else
    (void)p;
    (void)size;
#endif
}

void prefaultForWriting(void* p, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
    // Left undone, the faults come with the first writes.
    adviseWholePages(p, size, static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)),
                     MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)size;
#endif
}

ByteBuffer ByteBuffer::uninitialized(std::size_t capacity) {
    if (capacity >= 2 * kHugePageBytes) {
        std::size_t rounded = (capacity + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
        if (void* p = std::aligned_alloc(kHugePageBytes, rounded)) {
            adviseHugePages(p, rounded);
            return {std::unique_ptr<char[], Free>(static_cast<char*>(p)), 0};
        }
    }
    void* p = std::malloc(capacity == 0 ? 1 : capacity);
    if (!p)
        throw std::bad_alloc();
    return {std::unique_ptr<char[], Free>(static_cast<char*>(p)), 0};
}

namespace {
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};
// Smaller files are read: mapping and unmapping cost more than copying them.
constexpr std::size_t kMapFrom = 256 * 1024;

enum class Mapped { done, unmappable, outOfMemory };

// Maps the `size` bytes of the open file read-only, when the file still has
// that size after the mapping is made (one that changes size is read, so a
// growing file still reads whole). The pages are not populated up front:
// that holds the process's memory map for the whole file, and a main thread
// that maps memory meanwhile (a first frame's images) waits for all of it;
// the parse's threads fault them in as fast, each its own piece.
// Only a guarded mapping is kept: with every guard taken, the file is read.
// A mapping takes over the descriptor.
Mapped mapFile(int& fd, std::size_t size, ByteBuffer& out) {
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED)
        return errno == ENOMEM ? Mapped::outOfMemory : Mapped::unmappable;
    const int slot = mapping_guard::enroll(p, size);
    if (slot < 0) {
        ::munmap(p, size);
        return Mapped::unmappable;
    }
    ByteBuffer mapped{std::unique_ptr<char[], ByteBuffer::Free>(static_cast<char*>(p),
                                                                ByteBuffer::Free{size, slot, -1}),
                      size};
    struct stat st {};
    char next = 0;
    if (::fstat(fd, &st) != 0 || static_cast<std::uintmax_t>(st.st_size) != size ||
        ::pread(fd, &next, 1, static_cast<off_t>(size)) != 0)
        return Mapped::unmappable;
    mapped.data.get_deleter().file = std::exchange(fd, -1);
    out = std::move(mapped);
    return Mapped::done;
}

} // namespace

Expected<ByteBuffer, FileReadError> readFileBuffer(const std::string& path, std::size_t limit) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer, for ever.
    Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (f.fd < 0)
        return unexpected(FileReadError{errno});
    struct stat st {};
    if (::fstat(f.fd, &st) != 0)
        return unexpected(FileReadError{errno});
    if (S_ISDIR(st.st_mode))
        return unexpected(FileReadError{EISDIR});
    using Refusal = FileReadError::Refusal;
    if (!S_ISREG(st.st_mode))
        return unexpected(FileReadError(Refusal::notRegularFile, lastPathComponent(path)));
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > limit)
        return unexpected(FileReadError(Refusal::tooLarge, lastPathComponent(path)));

    if (static_cast<std::size_t>(st.st_size) >= kMapFrom) {
        ByteBuffer mapped;
        switch (mapFile(f.fd, static_cast<std::size_t>(st.st_size), mapped)) {
        case Mapped::done:
            return mapped;
        case Mapped::outOfMemory:
            return unexpected(FileReadError{ENOMEM});
        case Mapped::unmappable:
            break; // read as any other file
        }
    }

    try {
        // The size is a hint: a file that grows still reads whole, up to the limit.
        std::size_t capacity = static_cast<std::size_t>(st.st_size) + 1;
        ByteBuffer buf = ByteBuffer::uninitialized(capacity);
        for (;;) {
            if (buf.size == capacity) {
                if (capacity > limit)
                    return unexpected(FileReadError(Refusal::tooLarge, lastPathComponent(path)));
                const std::size_t grown = std::min(capacity * 2, limit + 1);
                ByteBuffer bigger = ByteBuffer::uninitialized(grown);
                std::memcpy(bigger.data.get(), buf.data.get(), buf.size);
                bigger.size = buf.size;
                buf = std::move(bigger);
                capacity = grown;
            }
            ssize_t n = ::read(f.fd, buf.data.get() + buf.size, capacity - buf.size);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return unexpected(FileReadError{errno});
            }
            if (n == 0)
                break;
            buf.size += static_cast<std::size_t>(n);
        }
        return buf;
    } catch (const std::bad_alloc&) {
        return unexpected(FileReadError{ENOMEM});
    }
}

} // namespace caplumina
