#include "platform/posix/WorkerThread.h"

#include "platform/Application.h"

namespace caplumina {

WorkerThread::WorkerThread(Application& app)
    : app_(app), thread_([this](const std::stop_token& stop) { loop(stop); }) {}

WorkerThread::~WorkerThread() {
    thread_.request_stop();
    thread_.join();
}

void WorkerThread::run(std::function<void()> job, std::function<void()> done) {
    {
        std::lock_guard lock(mutex_);
        jobs_.emplace_back(std::move(job), std::move(done));
    }
    wake_.notify_one();
}

void WorkerThread::loop(const std::stop_token& stop) {
    for (;;) {
        std::pair<std::function<void()>, std::function<void()>> next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, stop, [this] { return !jobs_.empty(); });
            if (stop.stop_requested())
                return;
            next = std::move(jobs_.front());
            jobs_.pop_front();
        }
        if (next.first)
            next.first();
        next.first = nullptr; // what the job holds is freed here, off the main thread
        if (next.second)
            app_.postToMain(std::move(next.second));
    }
}

} // namespace caplumina
