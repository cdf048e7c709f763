#pragma once
// Child processes started by the core: a long-running helper whose standard
// output is read as a stream. The POSIX implementation spawns real programs;
// tests may hand in their own.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace caplumina {

struct LaunchRequest {
    std::string executable;             // absolute path, run directly (no shell, no search)
    std::vector<std::string> arguments; // argv[1] onwards
};

/// A running child whose standard output is a pipe to this process. Its
/// standard input is inherited and its standard error is discarded.
/// Destroying the handle kills the child if it still runs, reaps it and closes
/// the pipe, so no handle can leave a zombie or a descriptor behind.
class ChildProcess {
public:
    virtual ~ChildProcess() = default;
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// Blocks until the child writes to its standard output and returns all
    /// bytes available then; none once the stream has ended or interrupt()
    /// was called. One reading thread at a time.
    virtual std::optional<std::string> readOutput() = 0;
    /// Makes the read in progress, and every later one, return none at once.
    /// Any thread.
    virtual void interrupt() = 0;
    /// Asks the child to end (SIGTERM). Any thread; harmless once it ended.
    virtual void terminate() = 0;
    /// Ends the child at once (SIGKILL). Any thread; harmless once it ended.
    virtual void kill() = 0;
    /// Waits at most `timeoutSeconds` for the child to end and reaps it.
    /// True when it has ended.
    virtual bool waitForExit(double timeoutSeconds) = 0;
};

struct LaunchResult {
    std::unique_ptr<ChildProcess> child; // none when the launch failed
    std::string error;                   // the system's description of the failure
};

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    /// Starts the program; returns at once.
    virtual LaunchResult launch(const LaunchRequest& request) = 0;
};

} // namespace caplumina
