/*
 * Runs numbered tasks on the calling thread and a set of helpers that sleep between rounds. A
 * round publishes its task and counters under the mutex; every thread then claims indexes from the
 * same counter until none is left.
 */
#include "subtitles/TaskCrew.h"

#include "core/StoppableThread.h"

#include <algorithm>
#include <new>
#include <sched.h>
#include <system_error>
#include <utility>

namespace caplumina {

unsigned loadThreads() {
    // This may be 0 when unknown; the clamp below lifts it to 1.
    unsigned cores = std::thread::hardware_concurrency();
#ifdef CPU_COUNT
    // The machine may have more cores than this process gets (taskset,
    // containers); more threads than those would only take turns.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        cores = static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return std::clamp(cores, 1u, kMaxLoadThreads);
}

TaskCrew::~TaskCrew() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : helpers_)
        t.join();
}

// The calling thread counts as one worker, hence the + 1. Even with no helper started, it can
// finish the round alone.
void TaskCrew::startHelpers(std::size_t wanted) {
    try {
        while (helpers_.size() + 1 < wanted)
            helpers_.emplace_back([this] {
                nameThisThread("caplumina-load");
                helperLoop();
            });
    } catch (const std::system_error&) {
        // Fewer threads than asked: those running share the tasks.
    } catch (const std::bad_alloc&) {
    }
}

void TaskCrew::run(std::size_t count, const std::function<void(std::size_t)>& task) {
    if (count == 0)
        return;
    if (count > 1 && helpers_.size() + 1 < size_)
        startHelpers(std::min<std::size_t>(size_, count));
    std::unique_lock<std::mutex> lock(mutex_);
    task_ = &task;
    count_ = count;
    next_ = 0;
    error_ = nullptr;
    // Helpers compare this number with the last round they saw, so one round wakes each at most
    // once.
    ++round_;
    if (count > 1)
        wake_.notify_all();
    work(lock);
    // By now every index is claimed or skipped, so only tasks still running on helpers are
    // awaited. The caller's function must outlive them, and clearing the pointer afterwards leaves
    // a late helper nothing to run.
    roundDone_.wait(lock, [this] { return running_ == 0; });
    task_ = nullptr;
    if (error_)
        std::rethrow_exception(std::exchange(error_, nullptr));
}

void TaskCrew::helperLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    unsigned long long seen = 0;
    for (;;) {
        wake_.wait(lock, [&] { return ending_ || round_ != seen; });
        if (ending_)
            return;
        seen = round_;
        work(lock);
        if (running_ == 0)
            roundDone_.notify_one();
    }
}

void TaskCrew::work(std::unique_lock<std::mutex>& lock) {
    while (task_ && next_ < count_) {
        // Claiming and counting happen under one lock, so the round cannot look finished while
        // this task is about to start.
        const std::size_t i = next_++;
        ++running_;
        const std::function<void(std::size_t)>& task = *task_;
        lock.unlock();
        std::exception_ptr failure;
        try {
            task(i);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        --running_;
        if (failure) {
            if (!error_)
                error_ = failure;
            // If task 2 of 8 throws while 3 runs, 3 still finishes but 4 to 7 never start.
            next_ = count_; // the rest are skipped
        }
    }
}

} // namespace caplumina
