#pragma once
// Mapped files that another program may cut short while they are read.
// Reading a page the file no longer has raises SIGBUS, which would end the
// process. A guarded mapping is listed here (a few at a time, in slots a
// signal handler can read without locks); on such a fault the handler puts
// zero pages in place of the mapping from the faulting page to its end,
// marks it cut, and lets the read go on, so that its owner can refuse what
// it read. Any other SIGBUS goes on to the handler that was there before.

#include <cstddef>

namespace caplumina::mapping_guard {

/// How many mappings can be guarded at once.
inline constexpr int kSlots = 16;

/// Guards the mapping [begin, begin + length) made by mmap, installing the
/// handler the first time. The slot it takes, or -1 when every slot is taken
/// or the handler cannot be installed: such a mapping must not be read.
int enroll(const void* begin, std::size_t length) noexcept;

/// Whether a fault in the slot's mapping put zero pages in place of the file's.
bool wasCut(int slot) noexcept;

/// Frees the slot; call it before the mapping is unmapped.
void withdraw(int slot) noexcept;

} // namespace caplumina::mapping_guard
