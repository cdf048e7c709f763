#pragma once
// The system's script runner, which the poller asks for the player's state.
// On macOS it is /usr/bin/osascript run as a child process; elsewhere the
// platform may answer the same scripts in-process.

#include "platform/PlayerSample.h"

#include <optional>
#include <string>

namespace caplumina {

struct ScriptOutput {
    std::string out; // standard output, UTF-8, trimmed of white space and line ends
    std::string err; // standard error, likewise
    /// When the platform answers the poll from a media player in-process: what
    /// the player reported, with its rate, beside the same reading in `out`.
    std::optional<PlayerSample> reading = std::nullopt;
    /// Seconds from the middle of the player's answer (when `reading` held)
    /// to the end of run(): the choosing and decoding around it are not the
    /// reading's time.
    double readingAge = 0;
    /// The exact position the player said of itself since the last run (a
    /// seek's signal), and seconds from then to the end of run().
    std::optional<double> exactPosition = std::nullopt;
    double exactAge = 0;
};

class ScriptRunner {
public:
    virtual ~ScriptRunner() = default;
    /// Runs `script` and returns its two output streams, or none when it could
    /// not be started or did not finish within `timeoutSeconds` (it is then
    /// stopped and reaped).
    virtual std::optional<ScriptOutput> run(const std::string& script, double timeoutSeconds) = 0;
    /// Runs `script` and waits until it ends, however long; output is discarded.
    virtual void runToCompletion(const std::string& script) = 0;
    /// The name of the application the scripts ask, as the user knows it (on
    /// Linux the player followed, "mpv"), for the statuses that speak of it;
    /// none when the platform's texts name it (the TV app) or none is chosen
    /// yet. Called by the poller's thread.
    virtual std::optional<std::string> targetName() const { return std::nullopt; }
    /// The poller's pause between two runs, on the poller's thread: up to
    /// `seconds`, ending early when the platform learns that a player came or
    /// went (the next run then finds it at once) or on interrupt(). False when
    /// the platform cannot tell, without waiting: the poller then sleeps.
    virtual bool pauseUntilNews(double seconds) { return false; }
    /// Ends the run in progress at once (run() then returns none) and makes
    /// every later run return at once. Any thread. The poller calls it when it
    /// is cancelled, so that quitting never waits for a script.
    virtual void interrupt() {}
};

} // namespace caplumina
