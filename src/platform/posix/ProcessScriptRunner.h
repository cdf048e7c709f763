#pragma once
// The script runner as a child process: `<executable> -e <script>`, by
// default the system's /usr/bin/osascript.

#include "platform/ScriptRunner.h"
#include "platform/posix/ChildProcess.h"

#include <string>

namespace caplumina {

class ProcessScriptRunner final : public ScriptRunner {
public:
    explicit ProcessScriptRunner(std::string executable = "/usr/bin/osascript");

    /// Runs the script with both output streams on pipes, read while it runs.
    /// None when the runner cannot be launched, when it has not ended within
    /// `timeoutSeconds` (it is then killed and reaped) or after interrupt().
    /// Each stream is decoded as UTF-8 (malformed: empty) and trimmed of white
    /// space and line ends; the exit status is not looked at.
    std::optional<ScriptOutput> run(const std::string& script, double timeoutSeconds) override;
    /// Runs the script until it ends. Its output is read and dropped, so a
    /// chatty script cannot stall on a full pipe.
    void runToCompletion(const std::string& script) override;
    void interrupt() override;

    const std::string& executable() const { return executable_; }

private:
    const std::string executable_;
    Pipe cancel_; // becomes readable, for good, on interrupt()
};

} // namespace caplumina
