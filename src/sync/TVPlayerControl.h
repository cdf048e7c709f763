#pragma once
// Steering the TV app through its scripting, run by the system's script
// runner (the same runner the poller uses): the poll script reads where it
// stands, and "set player position", "pause" and "play" steer it. The
// scripts and the reading of their replies are plain functions, so the
// macOS steering is tested on every host with a fake runner.

#include "platform/PlayerControl.h"
#include "platform/ScriptRunner.h"

#include <optional>
#include <string>

namespace caplumina {

/// The script that carries out `command`, replying "ok", "off" when the TV
/// app is not running, or "err|number"; none for a relative Seek, which the
/// TV app's seeks by position make needless (commandFor() never asks it).
std::optional<std::string> tvCommandScript(const PlayerCommand& command);

/// How a command script's run ended (none: it could not run or timed out).
PlayerReply tvCommandReply(const std::optional<ScriptOutput>& output);

/// The state from a run of the poll script: the TV app takes every command
/// while it has a current item (it reports no abilities of its own) and
/// seeks by absolute position.
PlayerReply tvStateFromReply(const std::optional<ScriptOutput>& output, SteerableState& state);

class TVPlayerControl final : public PlayerControl {
public:
    /// `runner` must outlive this; it may be the poller's (runs do not share state).
    explicit TVPlayerControl(ScriptRunner& runner) : runner_(runner) {}
    PlayerReply read(SteerableState& state, double timeoutSeconds) override;
    PlayerReply execute(const PlayerCommand& command, double timeoutSeconds) override;

private:
    ScriptRunner& runner_;
};

} // namespace caplumina
