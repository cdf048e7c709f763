#pragma once
// Fakes for the playback-sync services: scripted script runner, running
// applications, window list, automation consent, application folders, a
// launcher that counts launches, and helpers for temporary folders and
// polling with a time limit. All are safe to use from the sources' threads.

#include "platform/AppPaths.h"
#include "platform/AutomationConsent.h"
#include "platform/ChildProcess.h"
#include "platform/Clock.h"
#include "platform/RunningApps.h"
#include "platform/ScriptRunner.h"
#include "platform/WindowList.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace caplumina::test {

/// Answers run() from a queue of scripted results (none: a failed run); an
/// empty queue answers none. Records every script and limit it was given.
class ScriptedRunner final : public ScriptRunner {
public:
    std::optional<ScriptOutput> run(const std::string& script, double timeoutSeconds) override;
    void runToCompletion(const std::string& script) override;
    void interrupt() override { interrupts++; }

    void push(std::optional<ScriptOutput> reply);
    void pushOut(const std::string& out) { push(ScriptOutput{out, ""}); }
    std::vector<std::string> scripts() const;
    std::vector<double> timeouts() const;
    std::vector<std::string> completedScripts() const;

    /// Runs inside run(), before the answer is taken (e.g. to advance a clock).
    std::function<void()> onRun;
    std::atomic<int> interrupts{0};

private:
    mutable std::mutex mutex_;
    std::deque<std::optional<ScriptOutput>> replies_;
    std::vector<std::string> scripts_;
    std::vector<double> timeouts_;
    std::vector<std::string> completed_;
};

/// Passes every call on to `inner` and counts the polls.
class CountingRunner final : public ScriptRunner {
public:
    explicit CountingRunner(ScriptRunner& inner) : inner_(inner) {}
    std::optional<ScriptOutput> run(const std::string& s, double t) override {
        auto r = inner_.run(s, t);
        ++runs;
        return r;
    }
    void runToCompletion(const std::string& s) override { inner_.runToCompletion(s); }
    void interrupt() override { inner_.interrupt(); }
    std::atomic<int> runs{0};

private:
    ScriptRunner& inner_;
};

class FakeRunningApps final : public RunningApps {
public:
    std::vector<int> processIdentifiers(const std::string& identity) const override;
    std::optional<bool> saysFullscreen(const std::string& identity) const override;
    void set(const std::string& identity, std::vector<int> pids);
    /// What the application says of full screen (none: nothing).
    void setSaysFullscreen(const std::string& identity, std::optional<bool> says);
    int queries() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<int>> apps_;
    std::map<std::string, bool> says_;
    mutable int queries_ = 0;
};

class FakeWindowList final : public WindowList {
public:
    std::optional<std::vector<WindowInfo>> onScreenWindows() const override;
    void set(std::optional<std::vector<WindowInfo>> windows);
    int queries() const;

private:
    mutable std::mutex mutex_;
    std::optional<std::vector<WindowInfo>> windows_ = std::vector<WindowInfo>{};
    mutable int queries_ = 0;
};

class FakeConsent final : public AutomationConsent {
public:
    std::optional<int> determinePermission(const std::string& identity, bool askUser) override;
    void setResult(std::optional<int> r);
    std::vector<std::pair<std::string, bool>> calls() const;

private:
    mutable std::mutex mutex_;
    std::optional<int> result_ = consent::Granted;
    std::vector<std::pair<std::string, bool>> calls_;
};

class FakeAppPaths final : public AppPaths {
public:
    std::optional<std::string> resourceFolder() const override { return resources; }
    std::optional<std::string> privateFrameworksFolder() const override { return frameworks; }
    std::optional<std::string> resources, frameworks;
};

/// A clock that may be read from any thread and set from the test.
class AtomicClock final : public Clock {
public:
    double uptime() const override { return now.load(); }
    double wallClock() const override { return wall.load() + now.load(); }
    std::atomic<double> now{1000.0};
    std::atomic<double> wall{1.8e9}; // wall-clock seconds at uptime 0
};

/// Forwards to another launcher and counts the launches.
class CountingLauncher final : public ProcessLauncher {
public:
    explicit CountingLauncher(ProcessLauncher& inner) : inner_(inner) {}
    LaunchResult launch(const LaunchRequest& request) override;
    int launches() const;
    std::vector<LaunchRequest> requests() const;

private:
    ProcessLauncher& inner_;
    mutable std::mutex mutex_;
    std::vector<LaunchRequest> requests_;
};

/// A fresh folder under the system's temporary folder, removed with its
/// contents on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    /// Writes a file (made executable when `executable`) and returns its path.
    std::string write(const std::string& name, const std::string& content,
                      bool executable = false) const;

private:
    std::string path_;
};

/// Polls `condition` every millisecond until it holds or `limit` passes.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

/// Open descriptors of this process (entries of /dev/fd).
int openDescriptorCount();
/// Children of this process that have ended but are not reaped.
int zombieChildCount();
/// Children of this process, running or not reaped.
int childCount();
/// Names of this process's threads.
std::vector<std::string> threadNames();

} // namespace caplumina::test
