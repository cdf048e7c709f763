#pragma once
// A few threads that share the pieces of one big job (decoding and parsing a
// large subtitle file) in rounds: each round's tasks are taken in turn by
// whichever thread is free, and the round ends when all of them have. The
// threads start with the first round that has tasks for them and stay for
// the job's later rounds: starting and ending threads costs the process a
// pass over every core (their stacks are mapped and unmapped), and a job has
// four or five short rounds.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace caplumina {

/// The most threads one load uses: beyond this, the pages of the file and of
/// its cues, and the joining of the pieces, take longer than the scan saves.
inline constexpr unsigned kMaxLoadThreads = 8;

/// The threads worth using for one big load: the cores this process may run
/// on (its affinity, where the system tells it), at most kMaxLoadThreads.
unsigned loadThreads();

class TaskCrew {
public:
    /// A crew of `threads` threads, the caller of run() among them.
    explicit TaskCrew(unsigned threads) : size_(threads < 1 ? 1 : threads) {}
    /// Ends the helper threads, waiting for none but those.
    ~TaskCrew();
    TaskCrew(const TaskCrew&) = delete;
    TaskCrew& operator=(const TaskCrew&) = delete;

    unsigned size() const { return size_; }

    /// Runs task(0) ... task(count - 1), each once, and returns when all have
    /// ended. When a task throws, those not yet begun are skipped and the
    /// first exception is rethrown here. A thread the system refuses leaves
    /// its share to the others. One caller at a time.
    void run(std::size_t count, const std::function<void(std::size_t)>& task);

private:
    void startHelpers(std::size_t wanted);
    void helperLoop();
    // Takes the round's tasks until none is left; under `lock` on entry and exit.
    void work(std::unique_lock<std::mutex>& lock);

    unsigned size_;
    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable wake_, roundDone_;
    const std::function<void(std::size_t)>* task_ = nullptr; // the round's, under mutex_
    std::size_t count_ = 0, next_ = 0, running_ = 0;
    unsigned long long round_ = 0;
    std::exception_ptr error_;
    bool ending_ = false;
};

} // namespace caplumina
