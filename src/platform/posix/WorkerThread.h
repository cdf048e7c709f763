#pragma once
// BackgroundWork on one thread of its own; results reach the main thread
// through the application's queue.

#include "platform/BackgroundWork.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace caplumina {

class Application;

class WorkerThread final : public BackgroundWork {
public:
    /// `app` carries the `done` parts to the main thread; it must outlive the worker.
    explicit WorkerThread(Application& app);
    /// Drops the jobs not started and waits for the one running, if any.
    ~WorkerThread() override;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void run(std::function<void()> job, std::function<void()> done) override;

private:
    void loop();

    Application& app_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<std::function<void()>, std::function<void()>>> jobs_;
    bool stopping_ = false; // under mutex_
    std::thread thread_;    // last: starts once the members it uses exist
};

} // namespace caplumina
