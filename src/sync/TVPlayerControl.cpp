/*
 * Steers the TV app by running short AppleScripts and turning their printed words into PlayerReply
 * values. execute() builds a script with tvCommandScript() and reads its result with
 * tvCommandReply(); read() runs the poll script and fills the state through tvStateFromReply(). No
 * state is kept between calls, and the timeout is passed on to the runner.
 */
#include "sync/TVPlayerControl.h"

#include "core/NumberText.h"
#include "sync/PollReply.h"
#include "sync/TVScripts.h"

#include <cmath>

namespace caplumina {

namespace {

// The running test comes first because telling an application to do something would launch it. The
// try block turns a scripting error into "err|number" on the normal output, so "ok" is printed
// only after the statement succeeded. The statement is pasted in unchanged.
std::string guarded(const std::string& statement) {
    return "if application \"TV\" is running then\n"
           "    tell application \"TV\"\n"
           "        try\n"
           "            " +
           statement +
           "\n"
           "            return \"ok\"\n"
           "        on error errm number errn\n"
           "            return \"err|\" & (errn as text)\n"
           "        end try\n"
           "    end tell\n"
           "else\n"
           "    return \"off\"\n"
           "end if";
}

} // namespace

std::optional<std::string> tvCommandScript(const PlayerCommand& command) {
    switch (command.kind) {
    case PlayerCommand::Kind::SetPosition: {
        // Infinity and NaN have no usable script text, so they yield no script and execute()
        // returns Failed without running anything. A negative target becomes 0.
        if (!std::isfinite(command.seconds))
            return std::nullopt;
        // AppleScript reads a real with a full stop whatever the user's locale.
        const std::string seconds = fixedText(command.seconds > 0 ? command.seconds : 0.0, 3);
        if (seconds.empty())
            return std::nullopt;
        return guarded("set player position to " + seconds);
    }
    // seekChoice() falls back to Seek only without absoluteSeekWithoutTrack, which
    // tvStateFromReply() sets.
    case PlayerCommand::Kind::Seek:
        return std::nullopt;
    case PlayerCommand::Kind::Pause:
        return guarded("pause");
    case PlayerCommand::Kind::Play:
        return guarded("play");
    }
    return std::nullopt;
}

PlayerReply tvCommandReply(const std::optional<ScriptOutput>& output) {
    if (!output)
        return PlayerReply::TimedOut;
    if (output->out == "ok")
        return PlayerReply::Ok;
    if (output->out == "off")
        return PlayerReply::NoPlayer;
    // Any other text, such as "err|" with a number or an empty output, is a failure.
    return PlayerReply::Failed;
}

PlayerReply tvStateFromReply(const std::optional<ScriptOutput>& output, SteerableState& state) {
    if (!output)
        return PlayerReply::TimedOut;
    if (output->out == "off")
        return PlayerReply::NoPlayer;
    // Errors are sorted out before parsing because parsePollReply() gives none for them too, and
    // they would then pass as a running app without an item. These early returns leave the
    // caller's state untouched.
    if (output->out.rfind("err", 0) == 0)
        return PlayerReply::Failed;
    state = SteerableState{};
    state.absoluteSeekWithoutTrack = true;
    const std::optional<PollReply> reply = parsePollReply(output->out);
    if (!reply)
        return PlayerReply::Ok; // running without a current item: nothing to steer
    // The script reports no abilities, so a parsed reply switches them all on. For example,
    // "true|61,5|Pilot" gives a playing state at 61.5.
    state.canControl = state.canSeek = state.canPause = state.canPlay = true;
    state.playing = reply->playing;
    state.position = reply->position;
    return PlayerReply::Ok;
}

PlayerReply TVPlayerControl::read(SteerableState& state, double timeoutSeconds) {
    return tvStateFromReply(runner_.run(std::string(kPollScript), timeoutSeconds), state);
}

PlayerReply TVPlayerControl::execute(const PlayerCommand& command, double timeoutSeconds) {
    const std::optional<std::string> script = tvCommandScript(command);
    if (!script)
        return PlayerReply::Failed;
    return tvCommandReply(runner_.run(*script, timeoutSeconds));
}

} // namespace caplumina
