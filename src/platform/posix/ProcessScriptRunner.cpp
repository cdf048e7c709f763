/*
 * Hands a script to the executable as the argument after `-e` and collects its output through
 * runCaptured(). Both ways of running watch the same cancel pipe, which stays readable once
 * written, so one interrupt() ends the current run and every later one.
 */
#include "platform/posix/ProcessScriptRunner.h"

#include "sync/ScriptText.h"

#include <fcntl.h>
#include <unistd.h>

namespace caplumina {

ProcessScriptRunner::ProcessScriptRunner(std::string executable)
    : executable_(std::move(executable)) {
    // A full pipe must not block interrupt(); by then it is readable anyway.
    if (cancel_.ok())
        ::fcntl(cancel_.write.get(), F_SETFL, O_NONBLOCK);
}

std::optional<ScriptOutput> ProcessScriptRunner::run(const std::string& script,
                                                     double timeoutSeconds) {
    auto captured = runCaptured(executable_, {"-e", script}, timeoutSeconds, cancel_.read.get());
    if (!captured)
        return std::nullopt;
    return ScriptOutput{decodeScriptOutput(captured->out), decodeScriptOutput(captured->err)};
}

void ProcessScriptRunner::runToCompletion(const std::string& script) {
    runCaptured(executable_, {"-e", script}, std::nullopt, cancel_.read.get());
}

void ProcessScriptRunner::interrupt() {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(cancel_.write.get(), &byte, 1);
}

} // namespace caplumina
