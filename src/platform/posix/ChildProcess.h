#pragma once
// Child processes on POSIX: posix_spawn with close-on-exec pipes, poll-based
// reading, waitpid reaping. Every descriptor this file opens is close-on-exec,
// and the child gets only its three standard streams, so neither side leaks
// descriptors into unrelated programs.

#include "platform/ChildProcess.h"

#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace caplumina {

/// An owned file descriptor, closed on destruction.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    int release();
    void reset();

private:
    int fd_ = -1;
};

/// A pipe whose both ends are close-on-exec, optionally non-blocking.
/// Throws nothing; `ok()` tells.
struct Pipe {
    explicit Pipe(bool nonBlocking = false);
    bool ok() const { return read.get() >= 0; }
    UniqueFd read;
    UniqueFd write;
};

struct CapturedOutput {
    std::string out; // raw bytes of standard output
    std::string err; // raw bytes of standard error
};

/// Runs `executable` with `arguments` to its end, reading both output
/// streams while it runs (so a chatty child never blocks on a full pipe).
/// Returns none when it cannot be launched, when it has not ended within
/// `timeoutSeconds` (none: no limit), or when `cancelFd` (if not -1) becomes
/// readable; the child is then killed and reaped before returning.
std::optional<CapturedOutput> runCaptured(const std::string& executable,
                                          const std::vector<std::string>& arguments,
                                          std::optional<double> timeoutSeconds, int cancelFd);

/// A child started by PosixProcessLauncher.
class PosixChildProcess final : public ChildProcess {
public:
    PosixChildProcess(pid_t pid, UniqueFd output, Pipe wake);
    ~PosixChildProcess() override;

    std::optional<std::string> readOutput() override;
    void interrupt() override;
    void terminate() override;
    void kill() override;
    bool waitForExit(double timeoutSeconds) override;

    pid_t pid() const { return pid_; }

private:
    void signal(int sig);
    bool tryReap(); // under mutex_

    const pid_t pid_;
    UniqueFd output_;
    Pipe wake_;          // written by interrupt(), never drained: interrupting is final
    bool ended_ = false; // output reached its end; reading thread only
    std::mutex mutex_;   // guards reaped_, so no signal can reach a recycled pid
    bool reaped_ = false;
};

/// Launches programs with standard output on a pipe, standard error on
/// /dev/null and standard input inherited.
class PosixProcessLauncher final : public ProcessLauncher {
public:
    LaunchResult launch(const LaunchRequest& request) override;
};

} // namespace caplumina
