#pragma once
// Work that may take long (reading and parsing a file) done away from the main
// thread, so that ticks, painting and input never wait for it.

#include <functional>

namespace caplumina {

class BackgroundWork {
public:
    virtual ~BackgroundWork() = default;
    /// Runs `job` on a worker thread, jobs one after another in the order
    /// given, then `done` (if any) on the main thread. `job` and everything
    /// it holds are destroyed on the worker, so it may carry big values there
    /// to be freed. Jobs not started when the worker ends are dropped.
    virtual void run(std::function<void()> job, std::function<void()> done) = 0;
};

} // namespace caplumina
