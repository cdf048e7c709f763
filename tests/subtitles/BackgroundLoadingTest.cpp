// Loading on the real worker thread: the tick keeps running while a file is
// read, and only the newest of several loads is installed.

#include "TempDir.h"
#include "core/Controller.h"
#include "platform/Views.h"
#include "platform/posix/WorkerThread.h"
#include "support/Fakes.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <gtest/gtest.h>
#include <mutex>

namespace caplumina {
namespace {

using namespace std::chrono_literals;
using test::TempDir;
using test::TestPlatform;

/// The main thread's queue as the worker sees it: work posted from any
/// thread waits until the test runs it on its own thread.
class MainQueue final : public Application {
public:
    void postToMain(std::function<void()> work) override {
        {
            std::lock_guard lock(mutex_);
            posted_.push_back(std::move(work));
        }
        arrived_.notify_all();
    }
    /// Runs the next posted work; false if none arrives within a few seconds.
    bool runNext() {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, 10s, [this] { return !posted_.empty(); }))
            return false;
        auto work = std::move(posted_.front());
        posted_.pop_front();
        lock.unlock();
        work();
        return true;
    }
    /// Waits until `n` pieces of work are queued, without running them.
    bool waitForQueued(std::size_t n) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, 10s, [&] { return posted_.size() >= n; });
    }

    void setAccessoryPolicy() override {}
    std::unique_ptr<Timer> scheduleRepeating(double, std::function<void()>) override {
        return nullptr;
    }
    std::unique_ptr<WakeTimer> makeWakeTimer(std::function<void()>) override { return nullptr; }
    void activateIgnoringOtherApps() override {}
    void terminate() override {}
    void setWillTerminateHandler(std::function<void()>) override {}

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> posted_;
};

/// A reader that holds each read until the test lets it go.
struct Gate {
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
};

SubtitleReader slowReader(Gate& gate) {
    return [&gate](const std::string& path, const ReadingLanguages& languages) {
        gate.entered.set_value();
        gate.released.wait();
        return readSubtitle(path, languages);
    };
}

const char* kTwoCues = "1\n00:00:01,000 --> 00:00:02,000\nfirst\n\n"
                       "2\n00:00:05,000 --> 00:00:06,000\nlater\n";
const char* kOneCue = "1\n00:00:03,000 --> 00:00:04,000\nother\n";

/// The fakes of TestPlatform, with loads on a real worker thread whose
/// results come back through `main`. Timers stay the fake application's.
struct Fixture {
    TestPlatform tp;
    MainQueue main;
    WorkerThread worker{main};
    Platform platform = tp.platformWith({.background = &worker});
    Controller c{platform, std::nullopt};
    std::string status() const { return c.statusLabel->text(); }
};

TEST(BackgroundLoading, TheTickRunsWhileAFileIsReadAndTheStatusLineSaysSo) {
    TempDir dir;
    const std::string path = dir.write("Show.S01E01.srt", kTwoCues);
    Fixture f;
    Gate gate;
    f.c.subtitleReader = slowReader(gate);

    f.c.loadSubtitle(path); // returns while the read waits
    ASSERT_EQ(gate.entered.get_future().wait_for(10s), std::future_status::ready);
    const int before = f.tp.source->snapshots;
    f.tp.app.advance(0.1); // a moment: no word yet
    EXPECT_NE(f.status(), "Loading Show.S01E01.srt\u2026");
    f.tp.app.advance(0.4);
    EXPECT_GE(f.tp.source->snapshots, before + 9); // ticks every 50 ms went on
    EXPECT_EQ(f.status(), "Loading Show.S01E01.srt\u2026");
    f.tp.app.advance(5); // a long read keeps its line
    EXPECT_EQ(f.status(), "Loading Show.S01E01.srt\u2026");
    EXPECT_TRUE(f.c.cues.empty());
    EXPECT_FALSE(f.c.subPath);

    gate.release.set_value();
    ASSERT_TRUE(f.main.runNext());
    EXPECT_EQ(f.c.cues, (std::vector<Cue>{{1, 2, "first"}, {5, 6, "later"}}));
    EXPECT_EQ(f.c.starts, (std::vector<double>{1, 5}));
    EXPECT_EQ(f.c.subPath, path);
    EXPECT_EQ(f.status(), "Loaded Show.S01E01.srt \u00b7 2 cues");
    EXPECT_FALSE(f.c.loading);
    const std::size_t timers = f.tp.app.liveTimers();
    f.tp.app.advance(1); // the hint's timer ended with the load
    EXPECT_EQ(f.tp.app.liveTimers(), timers);
    EXPECT_EQ(f.status(), "Loaded Show.S01E01.srt \u00b7 2 cues");
}

TEST(BackgroundLoading, ANewerLoadWinsOverAnOlderOne) {
    TempDir dir;
    const std::string a = dir.write("a.srt", kTwoCues);
    const std::string b = dir.write("b.srt", kOneCue);
    dir.write("b.srt.sync.json", R"({"offset":1})");

    // The older read is still running when the newer load starts.
    {
        Fixture f;
        Gate gate;
        f.c.subtitleReader = slowReader(gate);
        f.c.loadSubtitle(a);
        ASSERT_EQ(gate.entered.get_future().wait_for(10s), std::future_status::ready);
        f.c.subtitleReader = [](const std::string& path, const ReadingLanguages& languages) {
            return readSubtitle(path, languages);
        };
        f.c.loadSubtitle(b);
        gate.release.set_value();
        while (f.c.loading)
            ASSERT_TRUE(f.main.runNext());
        EXPECT_EQ(f.c.subPath, b);
        EXPECT_EQ(f.c.cues, (std::vector<Cue>{{3, 4, "other"}}));
        EXPECT_EQ(f.c.offset, 1);
        EXPECT_EQ(f.status(), "Loaded b.srt \u00b7 1 cues (restored offset +1.00s, rate 1.0000)");
    }
    // The older read has finished, but its result has not reached the main
    // thread yet when the newer load starts.
    {
        Fixture f;
        f.c.loadSubtitle(a);
        ASSERT_TRUE(f.main.waitForQueued(1));
        f.c.loadSubtitle(b);
        while (f.c.loading)
            ASSERT_TRUE(f.main.runNext());
        EXPECT_EQ(f.c.subPath, b);
        EXPECT_EQ(f.c.cues, (std::vector<Cue>{{3, 4, "other"}}));
    }
    // A newer load that fails leaves what was there before either started.
    {
        Fixture f;
        f.c.loadSubtitle(b);
        while (f.c.loading)
            ASSERT_TRUE(f.main.runNext());
        f.c.offset = 2;
        f.c.loadSubtitle(a);
        f.c.loadSubtitle(dir.file("missing.srt"));
        while (f.c.loading)
            ASSERT_TRUE(f.main.runNext());
        EXPECT_EQ(f.status(), std::string("Failed to load: ") + std::strerror(ENOENT));
        EXPECT_EQ(f.c.subPath, b);
        EXPECT_EQ(f.c.cues, (std::vector<Cue>{{3, 4, "other"}}));
        EXPECT_EQ(f.c.offset, 2);
    }
}

// The second track reads on the worker too: a newer load, or a removal,
// made while a read is on its way drops that read's result.
TEST(BackgroundLoading, TheSecondTrackLoadsOffTheMainThreadAndTheNewestCounts) {
    TempDir dir;
    const std::string a = dir.write("a.srt", kTwoCues);
    const std::string b = dir.write("b.srt", kOneCue);
    Fixture f;
    f.c.loadSecondSubtitle(a);
    ASSERT_TRUE(f.main.waitForQueued(1)); // read, not yet installed
    EXPECT_FALSE(f.c.secondPath);
    f.c.loadSecondSubtitle(b);
    ASSERT_TRUE(f.main.runNext());
    ASSERT_TRUE(f.main.runNext());
    EXPECT_EQ(f.c.secondPath, b);
    EXPECT_EQ(f.c.secondCues, (std::vector<Cue>{{3, 4, "other"}}));

    f.c.loadSecondSubtitle(a);
    ASSERT_TRUE(f.main.waitForQueued(1));
    f.c.removeSecondSubtitle();
    ASSERT_TRUE(f.main.runNext());
    EXPECT_FALSE(f.c.secondPath);
    EXPECT_TRUE(f.c.secondCues.empty());
}

TEST(BackgroundLoading, AControllerGoneBeforeTheReadEndsIsNotTouched) {
    TempDir dir;
    const std::string path = dir.write("a.srt", kTwoCues);
    TestPlatform tp;
    MainQueue main;
    WorkerThread worker{main};
    Platform p = tp.platformWith({.background = &worker});
    auto c = std::make_unique<Controller>(p, std::nullopt);
    c->loadSubtitle(path);
    c.reset();
    EXPECT_TRUE(main.runNext()); // the result arrives for nobody and is dropped
}

} // namespace
} // namespace caplumina
