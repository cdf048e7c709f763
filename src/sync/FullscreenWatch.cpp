/*
 * Runs the check repeatedly on its own thread, pausing for the interval between runs, and keeps
 * the last answer in an atomic that other threads can read without a lock.
 */
#include "sync/FullscreenWatch.h"

namespace caplumina {

FullscreenWatch::FullscreenWatch(std::function<bool()> check, double interval)
    : check_(std::move(check)), interval_(interval) {}

FullscreenWatch::~FullscreenWatch() {
    cancel();
}

void FullscreenWatch::start() {
    if (thread_.joinable() || cancelled_)
        return;
    thread_.start("FullScreen", [this](StopToken stop) { run(stop); });
}

void FullscreenWatch::cancel() {
    if (cancelled_.exchange(true))
        return;
    thread_.requestStop(); // also wakes the pause
}

void FullscreenWatch::checkOnce() {
    const bool now = check_();
    // The exchange yields the previous answer, so the observer hears flips only; a first answer of
    // false is no flip.
    if (fullscreen_.exchange(now, std::memory_order_relaxed) != now && changed_)
        changed_();
}

void FullscreenWatch::run(StopToken stop) {
    while (!stop.stopRequested()) {
        checkOnce();
        stop.waitFor(interval_);
    }
}

} // namespace caplumina
