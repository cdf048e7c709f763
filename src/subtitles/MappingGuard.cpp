#include "subtitles/MappingGuard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace caplumina::mapping_guard {

namespace {

enum State : int { kFree, kClaimed, kLive, kCut };

// Plain atomics only: the handler reads them on whatever thread faulted.
struct Slot {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<int> state{kFree};
};
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

Slot slots[kSlots];
struct sigaction previous {}; // written before the handler is installed, read only after
std::uintptr_t pageSize = 4096;

// Faults of a thread's own access, which come again when the handler returns
// unchanged. Other codes are signals sent (kill, raise, sigqueue).
bool isAccessFault(int code) {
    switch (code) {
    case BUS_ADRALN:
    case BUS_ADRERR:
    case BUS_OBJERR:
#ifdef BUS_MCEERR_AR
    case BUS_MCEERR_AR:
#endif
        return true;
    default:
        return false;
    }
}

// Replaces the lost part of a guarded mapping; false when `address` lies in none.
bool cutAt(std::uintptr_t address) {
    for (Slot& s : slots) {
        const int state = s.state.load(std::memory_order_acquire);
        if (state != kLive && state != kCut)
            continue;
        const std::uintptr_t end = s.end.load(std::memory_order_relaxed);
        if (address < s.begin.load(std::memory_order_relaxed) || address >= end)
            continue;
        // The pages before the fault may still be the file's; those from it
        // on read as zeros from now. mmap is a bare system call here.
        const std::uintptr_t from = address & ~(pageSize - 1);
        void* p = ::mmap(reinterpret_cast<void*>(from), end - from, PROT_READ,
                         MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return false; // the fault stays what it was
        s.state.store(kCut, std::memory_order_release);
        return true;
    }
    return false;
}

// What the process did with SIGBUS before the guard.
void passOn(int sig, siginfo_t* info, void* context) {
    if (previous.sa_handler == SIG_IGN && !isAccessFault(info->si_code))
        return; // a sent signal, ignored as before
    if (previous.sa_handler == SIG_DFL || previous.sa_handler == SIG_IGN) {
        // The default action: a fault comes again once this returns, a sent
        // signal is sent again (blocked until then), and either ends the process.
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        ::sigaction(sig, &dfl, nullptr);
        if (!isAccessFault(info->si_code))
            ::raise(sig);
        return;
    }
    if (previous.sa_flags & SA_SIGINFO)
        previous.sa_sigaction(sig, info, context);
    else
        previous.sa_handler(sig);
}

void onSigbus(int sig, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    const bool handled =
        isAccessFault(info->si_code) && cutAt(reinterpret_cast<std::uintptr_t>(info->si_addr));
    errno = savedErrno;
    if (!handled)
        passOn(sig, info, context);
}

bool install() {
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page > 0)
        pageSize = static_cast<std::uintptr_t>(page);
    // The previous action is read first, so the handler never sees it unset.
    if (::sigaction(SIGBUS, nullptr, &previous) != 0)
        return false;
    struct sigaction action {};
    action.sa_sigaction = onSigbus;
    action.sa_flags = SA_SIGINFO; // not SA_NODEFER: a fault inside the handler ends the process
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, nullptr) == 0;
}

} // namespace

int enroll(const void* begin, std::size_t length) noexcept {
    static const bool installed = install();
    if (!installed)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        Slot& s = slots[i];
        int expected = kFree;
        if (!s.state.compare_exchange_strong(expected, kClaimed, std::memory_order_acquire))
            continue;
        const auto b = reinterpret_cast<std::uintptr_t>(begin);
        s.begin.store(b, std::memory_order_relaxed);
        s.end.store(b + length, std::memory_order_relaxed);
        s.state.store(kLive, std::memory_order_release);
        return i;
    }
    return -1;
}

bool wasCut(int slot) noexcept {
    return slot >= 0 && slot < kSlots && slots[slot].state.load(std::memory_order_acquire) == kCut;
}

void withdraw(int slot) noexcept {
    if (slot < 0 || slot >= kSlots)
        return;
    Slot& s = slots[slot];
    s.state.store(kClaimed, std::memory_order_relaxed);
    s.begin.store(0, std::memory_order_relaxed);
    s.end.store(0, std::memory_order_relaxed);
    s.state.store(kFree, std::memory_order_release);
}

} // namespace caplumina::mapping_guard
