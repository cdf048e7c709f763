#include "sync/FullscreenWatch.h"

#include <chrono>
#include <pthread.h>

namespace caplumina {

FullscreenWatch::FullscreenWatch(std::function<bool()> check, double interval)
    : check_(std::move(check)), interval_(interval) {}

FullscreenWatch::~FullscreenWatch() {
    cancel();
}

void FullscreenWatch::start() {
    if (thread_.joinable() || cancelled_)
        return;
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void FullscreenWatch::cancel() {
    if (cancelled_.exchange(true))
        return;
    thread_.request_stop(); // also wakes the pause
}

void FullscreenWatch::checkOnce() {
    fullscreen_.store(check_(), std::memory_order_relaxed);
}

void FullscreenWatch::run(std::stop_token stop) {
#ifdef __APPLE__
    pthread_setname_np("FullScreen");
#else
    pthread_setname_np(pthread_self(), "FullScreen");
#endif
    while (!stop.stop_requested()) {
        checkOnce();
        std::unique_lock lock(pauseMutex_);
        pauseWake_.wait_for(lock, stop, std::chrono::duration<double>(interval_),
                            [] { return false; });
    }
}

} // namespace caplumina
