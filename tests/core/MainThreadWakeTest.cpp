// The source's change observer: one main-thread call for any number of
// notices before it runs, from any thread, and no notice lost.

#include "core/MainThreadWake.h"

#include <atomic>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace caplumina {
namespace {

/// The main thread's queue, fed from any thread.
class QueueApplication final : public Application {
public:
    void postToMain(std::function<void()> work) override {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
        ++posts;
    }
    /// Runs what was posted so far, on the calling thread; how many ran.
    int drain() {
        int ran = 0;
        for (;;) {
            std::function<void()> work;
            {
                std::lock_guard lock(mutex_);
                if (queue_.empty())
                    return ran;
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            work();
            ++ran;
        }
    }
    void setAccessoryPolicy() override {}
    std::unique_ptr<Timer> scheduleRepeating(double, std::function<void()>) override {
        return nullptr;
    }
    std::unique_ptr<WakeTimer> makeWakeTimer(std::function<void()>) override { return nullptr; }
    void activateIgnoringOtherApps() override {}
    void terminate() override {}
    void setWillTerminateHandler(std::function<void()>) override {}

    std::atomic<int> posts{0};

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

TEST(MainThreadWake, NoticesBeforeTheWakeRunsAreOne) {
    QueueApplication app;
    int wakes = 0;
    std::function<void()> notice;
    notice = mainThreadWake(app, [&] {
        ++wakes;
        if (wakes == 1)
            notice(); // news while the wake runs: it comes again
    });
    notice();
    notice();
    notice();
    EXPECT_EQ(app.posts, 1);
    EXPECT_EQ(wakes, 0); // posted, not run in place
    EXPECT_EQ(app.drain(), 2);
    EXPECT_EQ(wakes, 2);
    EXPECT_EQ(app.posts, 2);
    notice();
    EXPECT_EQ(app.drain(), 1);
    EXPECT_EQ(wakes, 3);
}

// Sources on their threads tell news while the main thread runs the wakes:
// the last wake sees the last notice.
TEST(MainThreadWake, FromManyThreadsTheLastNoticeIsAlwaysSeen) {
    QueueApplication app;
    std::atomic<int> notices{0};
    int seen = 0;
    const auto notice = mainThreadWake(app, [&] { seen = notices.load(); });
    constexpr int kThreads = 4;
    constexpr int kEach = 5000;
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            for (int n = 0; n < kEach; ++n) {
                notices.fetch_add(1);
                notice();
            }
            done.fetch_add(1);
        });
    while (done.load() < kThreads)
        app.drain();
    for (std::thread& t : threads)
        t.join();
    app.drain();
    EXPECT_EQ(seen, kThreads * kEach);
}

} // namespace
} // namespace caplumina
