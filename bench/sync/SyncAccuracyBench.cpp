// How closely the fused source follows a player whose position advances in
// real time. The player is simulated in-process:
//  - the poller's script runner answers after a random delay, reading the
//    player's state at a random moment inside that delay (when the player
//    would handle the event);
//  - the adapter is an in-process feed behind the real reading thread: on
//    every play, pause and seek it sends a now-playing message, stamped with
//    the moment of the change, delivered after a random delay, and reporting
//    a position that lies a fixed amount behind the truth (the bias the fused
//    source has to learn).
// The poller, the reader, their threads and FusedSync are the real ones.
// Phase 1 is windowed (the bias is learned), phase 2 full screen.
//
// Usage: sync_accuracy_bench [phase seconds, default 20]
#include "platform/posix/SystemClock.h"
#include "support/Fakes.h"
#include "support/SyncFakes.h"
#include "sync/FusedSync.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <random>
#include <thread>

namespace {

using namespace caplumina;
using SteadyClock = std::chrono::steady_clock;

double uptimeNow() {
    return std::chrono::duration<double>(SteadyClock::now().time_since_epoch()).count();
}

void sleepUntilUptime(double t) {
    const double d = t - uptimeNow();
    if (d > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(d));
}

/// The player's timeline: a list of changes (at uptime, playing, position).
class Player {
public:
    struct Change {
        double at;
        bool playing;
        double position;
        bool seek;
    };
    void add(double at, bool playing, double position, bool seek) {
        changes_.push_back({at, playing, position, seek});
    }
    /// Position and state at uptime t.
    std::pair<double, bool> at(double t) const {
        const Change* c = &changes_.front();
        for (const auto& x : changes_)
            if (x.at <= t)
                c = &x;
        return {c->position + (c->playing ? t - c->at : 0.0), c->playing};
    }
    const std::vector<Change>& changes() const { return changes_; }

private:
    std::vector<Change> changes_;
};

/// Builds a phase of 20 s blocks: play, seek forward, pause, play, seek back.
void schedule(Player& p, double start, double length, double& position) {
    const int blocks = std::max(1, static_cast<int>(length / 20));
    for (int k = 0; k < blocks; ++k) {
        const double b = start + 20.0 * k;
        p.add(b, true, position, false);
        position += 6;
        position += 45;
        p.add(b + 6, true, position, true);
        position += 4;
        p.add(b + 10, false, position, false);
        p.add(b + 12.5, true, position, false);
        position += 3.5;
        position -= 30;
        p.add(b + 16, true, position, true);
        position += 4;
    }
}

/// The TV app behind the script runner: answers after a random delay.
class PlayerRunner final : public ScriptRunner {
public:
    PlayerRunner(const Player& player, double lo, double hi, unsigned seed)
        : player_(player), delay_(lo, hi), rng_(seed) {}
    std::optional<ScriptOutput> run(const std::string&, double) override {
        const double start = uptimeNow();
        double d, u;
        {
            std::lock_guard lock(mutex_);
            d = delay_(rng_);
            u = std::uniform_real_distribution<double>(0, d)(rng_);
        }
        if (!waitUntil(start + u))
            return std::nullopt;
        const auto [pos, playing] = player_.at(uptimeNow());
        if (!waitUntil(start + d))
            return std::nullopt;
        char text[96];
        std::snprintf(text, sizeof text, "%s|%.6f|Episode 1", playing ? "true" : "false", pos);
        return ScriptOutput{text, ""};
    }
    void runToCompletion(const std::string&) override {}
    void interrupt() override {
        std::lock_guard lock(mutex_);
        interrupted_ = true;
        wake_.notify_all();
    }

private:
    bool waitUntil(double t) {
        std::unique_lock lock(mutex_);
        const auto deadline = SteadyClock::time_point(
            std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(t)));
        return !wake_.wait_until(lock, deadline, [&] { return interrupted_; });
    }
    const Player& player_;
    std::uniform_real_distribution<double> delay_;
    std::mt19937 rng_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool interrupted_ = false;
};

/// An adapter process replaced by an in-process stream of output chunks.
class FeedChild final : public ChildProcess {
public:
    std::optional<std::string> readOutput() override {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return !chunks_.empty() || stopped_; });
        if (stopped_)
            return std::nullopt;
        auto c = std::move(chunks_.front());
        chunks_.pop_front();
        return c;
    }
    void interrupt() override { stop(); }
    void terminate() override { stop(); }
    void kill() override { stop(); }
    bool waitForExit(double) override {
        std::lock_guard lock(mutex_);
        return stopped_;
    }
    void push(std::string chunk) {
        std::lock_guard lock(mutex_);
        chunks_.push_back(std::move(chunk));
        wake_.notify_all();
    }
    void stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        wake_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> chunks_;
    bool stopped_ = false;
};

class FeedLauncher final : public ProcessLauncher {
public:
    LaunchResult launch(const LaunchRequest&) override {
        auto child = std::make_unique<FeedChild>();
        std::lock_guard lock(mutex_);
        feed = child.get();
        return {std::move(child), {}};
    }
    std::mutex mutex_;
    FeedChild* feed = nullptr;
};

std::string isoMillis(double wall) {
    const auto whole = static_cast<std::time_t>(std::floor(wall));
    const int ms = std::min(999, static_cast<int>(std::lround((wall - std::floor(wall)) * 1000)));
    std::tm tm{};
    gmtime_r(&whole, &tm);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return text;
}

double percentile(std::vector<double> v, double q) {
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const auto i =
        static_cast<std::size_t>(std::min<double>(v.size() - 1, std::floor(q * v.size())));
    return v[i];
}

struct PhaseStats {
    std::vector<double> all;         // |error| in seconds, every tick
    std::vector<double> steady;      // ticks more than 1 s after any change
    std::vector<double> tracking;    // ticks outside [change, first tick within 0.1 s after it)
    std::vector<double> seekFollow;  // seconds from a seek to the first tick within 0.1 s
    std::vector<double> pauseFollow; // likewise for pause and play
};

struct Sample {
    int phase;
    double at;
    double err;
};

void runOnce(double lo, double hi, double phaseLength, unsigned seed) {
    constexpr double kAdapterLag = 0.25; // the adapter reports this much behind the truth
    SystemClock clock;
    Player player;
    const double t0 = uptimeNow() + 0.5;
    double position = 600;
    schedule(player, t0, phaseLength, position);
    schedule(player, t0 + phaseLength, phaseLength, position);
    const double end = t0 + 2 * phaseLength;

    PlayerRunner runner(player, lo / 1000, hi / 1000, seed);
    test::FakeRunningApps apps;
    apps.set("com.apple.TV", {7});
    test::FakeConsent consent;
    test::TempDir resources;
    resources.write("mediaremote-adapter.pl", "");
    std::filesystem::create_directories(resources.path() + "/MediaRemoteAdapter.framework");
    test::FakeAppPaths paths;
    paths.resources = paths.frameworks = resources.path();
    FeedLauncher launcher;
    test::FakeWindowList windows;
    test::FakeScreens screens;

    FusedSync fused({clock, runner, apps, consent, paths, launcher, windows, screens});
    fused.start();

    // The adapter's messages: one per change, delivered late.
    std::mt19937 rng(seed * 7 + 1);
    std::uniform_real_distribution<double> delay(lo / 1000, hi / 1000);
    struct Message {
        double deliverAt;
        std::string line;
    };
    std::vector<Message> messages;
    const double wallOffset = clock.wallClock() - clock.uptime();
    for (const auto& c : player.changes()) {
        char line[512];
        std::snprintf(line, sizeof line,
                      "{\"type\":\"data\",\"payload\":{\"bundleIdentifier\":\"com.apple.TV\","
                      "\"elapsedTime\":%.3f,\"playing\":%s,\"playbackRate\":%d,\"title\":"
                      "\"Episode 1\",\"timestamp\":\"%s\"}}\n",
                      c.position - kAdapterLag, c.playing ? "true" : "false", c.playing ? 1 : 0,
                      isoMillis(c.at + wallOffset).c_str());
        messages.push_back({c.at + delay(rng), line});
    }
    std::sort(messages.begin(), messages.end(),
              [](const Message& a, const Message& b) { return a.deliverAt < b.deliverAt; });
    std::atomic<bool> quit{false};
    std::thread feeder([&] {
        for (const auto& m : messages) {
            while (!quit && uptimeNow() < m.deliverAt)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (quit)
                return;
            std::lock_guard lock(launcher.mutex_);
            if (launcher.feed)
                launcher.feed->push(m.line);
        }
    });

    std::vector<Sample> samples;
    bool fullscreenSet = false;
    for (double tick = t0; tick < end; tick += 0.05) {
        sleepUntilUptime(tick);
        const int phase = tick >= t0 + phaseLength ? 1 : 0;
        if (phase == 1 && !fullscreenSet) {
            windows.set(std::vector<WindowInfo>{{7, Rect{0, 0, 1440, 900}}});
            fullscreenSet = true;
        }
        const auto snap = fused.snapshot();
        const double now = uptimeNow();
        const auto truth = player.at(now).first;
        // The full-screen test is rate-limited: skip the first 0.5 s of phase 2.
        if (!snap.position || (phase == 1 && tick < t0 + phaseLength + 0.55))
            continue;
        samples.push_back({phase, now, std::abs(*snap.position - truth)});
    }

    PhaseStats stats[2];
    std::vector<std::pair<double, double>> transitions; // [change, followed)
    int never[2] = {0, 0};
    const auto& changes = player.changes();
    for (std::size_t i = 1; i < changes.size(); ++i) {
        const auto& c = changes[i];
        // A block start that only continues playback changes nothing.
        if (!c.seek && c.playing == changes[i - 1].playing)
            continue;
        const int phase = c.at >= t0 + phaseLength ? 1 : 0;
        // Followed: the first tick from which the error stays below 0.1 s for
        // 0.3 s (or until the next change), so that a pause, whose error only
        // grows after it, is not counted as followed at once.
        const double nextChange = i + 1 < changes.size() ? changes[i + 1].at : end;
        double followed = end;
        for (std::size_t j = 0; j < samples.size() && followed == end; ++j) {
            if (samples[j].at < c.at || samples[j].err >= 0.1)
                continue;
            bool holds = true;
            for (std::size_t k = j; k < samples.size(); ++k) {
                if (samples[k].at > samples[j].at + 0.3 || samples[k].at >= nextChange)
                    break;
                holds &= samples[k].err < 0.1;
            }
            if (holds)
                followed = samples[j].at;
        }
        if (followed == end)
            ++never[phase];
        else
            (c.seek ? stats[phase].seekFollow : stats[phase].pauseFollow)
                .push_back(followed - c.at);
        transitions.emplace_back(c.at, followed);
    }
    for (const auto& x : samples) {
        auto& st = stats[x.phase];
        st.all.push_back(x.err);
        bool nearChange = false, inTransition = false;
        for (const auto& c : player.changes())
            nearChange |= c.at != t0 && x.at >= c.at && x.at < c.at + 1.0;
        for (const auto& [from, to] : transitions)
            inTransition |= x.at >= from && x.at < to;
        if (!nearChange)
            st.steady.push_back(x.err);
        if (!inTransition)
            st.tracking.push_back(x.err);
    }
    quit = true;
    feeder.join();
    const auto bias = fused.bias();
    fused.cancel();

    std::printf("reply delays %.0f-%.0f ms, %.0f s per phase, learned bias %.3f s (true %.3f)\n",
                lo, hi, phaseLength, bias.value_or(NAN), kAdapterLag);
    const char* names[2] = {"windowed (poller)", "full screen (adapter + bias)"};
    auto ms = [](const std::vector<double>& v, double q) { return 1000 * percentile(v, q); };
    for (int p = 0; p < 2; ++p) {
        const auto& st = stats[p];
        std::printf("  %s, %zu ticks\n", names[p], st.all.size());
        std::printf("    every tick:             median %7.1f ms  p99 %8.1f ms\n", ms(st.all, 0.5),
                    ms(st.all, 0.99));
        std::printf("    tracking (not between a change and its follow): median %5.1f ms  p99 "
                    "%6.1f ms\n",
                    ms(st.tracking, 0.5), ms(st.tracking, 0.99));
        std::printf("    steady (1 s after any change): median %5.1f ms  p99 %6.1f ms\n",
                    ms(st.steady, 0.5), ms(st.steady, 0.99));
        std::printf("    seeks followed (error below 0.1 s for 0.3 s) after:");
        for (double f : st.seekFollow)
            std::printf(" %.2f s", f);
        std::printf("; pause/play after:");
        for (double f : st.pauseFollow)
            std::printf(" %.2f s", f);
        if (never[p])
            std::printf(" (%d never)", never[p]);
        std::printf("\n");
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const double phase = argc > 1 ? std::atof(argv[1]) : 20.0;
    runOnce(30, 150, phase, 1);
    runOnce(20, 400, phase, 2);
    return 0;
}
