#pragma once
// A named thread that is asked to stop and joined when it goes, with a pause
// that a stop request cuts short. It does what std::jthread with a stop_token
// and an interruptible wait do, for standard libraries that lack them (libc++
// before 18, and the one macOS 13 ships).

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace caplumina {

/// What the thread's body sees of a stop request.
class StopToken {
public:
    bool stopRequested() const;
    /// Sleeps for `seconds` or until a stop is requested; true when it was.
    bool waitFor(double seconds) const;

private:
    friend class StoppableThread;
    struct State {
        mutable std::mutex mutex;
        mutable std::condition_variable wake;
        std::atomic<bool> stop{false};
    };
    explicit StopToken(const State& state) : state_(&state) {}
    const State* state_;
};

class StoppableThread {
public:
    StoppableThread() = default;
    /// Requests a stop and joins.
    ~StoppableThread();
    StoppableThread(const StoppableThread&) = delete;
    StoppableThread& operator=(const StoppableThread&) = delete;

    /// Runs `body` on a new thread named `name` (at most 15 bytes are kept).
    /// Once only.
    void start(const std::string& name, std::function<void(StopToken)> body);
    bool joinable() const { return thread_.joinable(); }
    /// Any thread; wakes a waitFor() in progress.
    void requestStop();

private:
    StopToken::State state_;
    std::thread thread_;
};

/// Names the calling thread for debuggers and crash reports.
void nameThisThread(const std::string& name);

} // namespace caplumina
