/*
 * Runs queued jobs one at a time, in order, on a single thread, then posts each job's `done` part
 * to the main thread. `mutex_` guards the queue and the stop flag; the destructor sets the flag,
 * wakes the loop and joins.
 */
#include "platform/posix/WorkerThread.h"

#include "platform/Application.h"

namespace caplumina {

WorkerThread::WorkerThread(Application& app) : app_(app), thread_([this] { loop(); }) {}

WorkerThread::~WorkerThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void WorkerThread::run(std::function<void()> job, std::function<void()> done) {
    {
        std::lock_guard lock(mutex_);
        jobs_.emplace_back(std::move(job), std::move(done));
    }
    wake_.notify_one();
}

void WorkerThread::loop() {
    for (;;) {
        std::pair<std::function<void()>, std::function<void()>> next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Checked before the queue, so jobs still waiting at shutdown are dropped.
            if (stopping_)
                return;
            next = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Called with the mutex released, so run() never waits for a job.
        if (next.first)
            next.first();
        next.first = nullptr; // what the job holds is freed here, off the main thread
        if (next.second)
            app_.postToMain(std::move(next.second));
    }
}

} // namespace caplumina
