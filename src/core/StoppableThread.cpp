#include "core/StoppableThread.h"

#include <chrono>
#include <pthread.h>

namespace caplumina {

bool StopToken::stopRequested() const {
    return state_->stop.load();
}

bool StopToken::waitFor(double seconds) const {
    std::unique_lock lock(state_->mutex);
    return state_->wake.wait_for(lock, std::chrono::duration<double>(seconds),
                                 [this] { return state_->stop.load(); });
}

StoppableThread::~StoppableThread() {
    requestStop();
    if (thread_.joinable())
        thread_.join();
}

void StoppableThread::start(const std::string& name, std::function<void(StopToken)> body) {
    if (thread_.joinable())
        return;
    thread_ = std::thread([this, name, body = std::move(body)] {
        nameThisThread(name);
        body(StopToken(state_));
    });
}

void StoppableThread::requestStop() {
    {
        // Under the mutex, so a waiter between its check and its sleep cannot miss it.
        std::lock_guard lock(state_.mutex);
        state_.stop = true;
    }
    state_.wake.notify_all();
}

void nameThisThread(const std::string& name) {
    // Some systems keep 15 bytes and refuse a longer name outright.
    const std::string kept = name.substr(0, 15);
#if CAPLUMINA_PTHREAD_SETNAME_SELF
    pthread_setname_np(kept.c_str());
#else
    pthread_setname_np(pthread_self(), kept.c_str());
#endif
}

} // namespace caplumina
