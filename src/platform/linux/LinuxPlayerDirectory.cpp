/*
 * Keeps a list of player identities fresh on a background thread, so that readers only copy the
 * last result under the mutex. The thread asks the bus without holding the mutex, stores the list,
 * then sleeps until the interval passes, a reader asks or the destructor stops it.
 */
#include "platform/linux/LinuxPlayerDirectory.h"

#include "platform/linux/MprisBus.h"

#include <chrono>
#include <pthread.h>

namespace caplumina {

LinuxPlayerDirectory::LinuxPlayerDirectory(mpris::MprisBus& bus, const std::string& identity)
    : bus_(bus), identity_(identity), thread_([this] { run(); }) {}

LinuxPlayerDirectory::~LinuxPlayerDirectory() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join(); // at most one list in flight
}

std::vector<std::string> LinuxPlayerDirectory::players() {
    std::lock_guard lock(mutex_);
    refreshWanted_ = true;
    wake_.notify_one();
    return players_;
}

std::vector<std::string> LinuxPlayerDirectory::listNow() {
    std::vector<std::string> identities;
    // A bus that does not answer gives an empty list, which then replaces the last one.
    if (const auto names = bus_.playerBusNames(kListTimeoutMs))
        for (const std::string& n : *names)
            if (const auto id = mpris::identityOfBusName(n))
                identities.push_back(*id);
    return identities;
}

void LinuxPlayerDirectory::run() {
    pthread_setname_np(pthread_self(), "PlayerList");
    for (;;) {
        std::vector<std::string> listed = listNow();
        std::unique_lock lock(mutex_);
        players_ = std::move(listed);
        wake_.wait_for(lock, std::chrono::duration<double>(kRefreshInterval),
                       [this] { return refreshWanted_ || stopping_; });
        if (stopping_)
            return;
        // Cleared only after the wait, so a request made while a listing was in flight leads to
        // another at once.
        refreshWanted_ = false;
    }
}

std::string LinuxPlayerDirectory::playerInUse() const {
    return identity_ == mpris::AnyPlayer ? std::string() : identity_;
}

std::optional<std::string> LinuxPlayerDirectory::followedPlayer() const {
    return bus_.lastChoice();
}

} // namespace caplumina
