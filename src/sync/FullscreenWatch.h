#pragma once
// The full-screen test, off the main thread: asking which windows the player
// owns goes to other processes (the bus, the X server), and a player that has
// stopped answering must not hold up the interface. A thread of its own asks
// every half second; the main thread only reads the last answer.

#include "core/StoppableThread.h"

#include <atomic>
#include <functional>

namespace caplumina {

class FullscreenWatch {
public:
    /// `check` answers whether the player is in full screen (it may wait on
    /// other processes); it is called on the watch's thread only.
    explicit FullscreenWatch(std::function<bool()> check, double interval = 0.5);
    /// Cancels and joins the thread (waits for a check in flight, which its
    /// own time limits bound).
    ~FullscreenWatch();
    FullscreenWatch(const FullscreenWatch&) = delete;
    FullscreenWatch& operator=(const FullscreenWatch&) = delete;

    /// Starts the thread "FullScreen" (once; never after cancel()).
    void start();
    /// Ends the checks; never waits.
    void cancel();
    /// The last answer; false before the first. Any thread, never waits.
    bool fullscreen() const { return fullscreen_.load(std::memory_order_relaxed); }
    /// Checks once on the caller's thread and publishes the answer (tests drive it).
    void checkOnce();
    /// Calls `changed` on the watch's thread when the answer flips. Set before start().
    void setChangeObserver(std::function<void()> changed) { changed_ = std::move(changed); }

private:
    void run(StopToken stop);

    const std::function<bool()> check_;
    const double interval_;
    std::function<void()> changed_;
    std::atomic<bool> fullscreen_{false};
    std::atomic<bool> cancelled_{false};
    StoppableThread thread_; // last: joined before the fields above go
};

} // namespace caplumina
