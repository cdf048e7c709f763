#pragma once
// The script runner on Linux: it answers the poller's player-state query
// in-process from the chosen MPRIS player instead of running a script.
//
// Every run() reads the player's PlaybackStatus, Position and Metadata and
// replies in the poll's format: "true|12.5|Title" or "false|12.5|Title";
// "false|missing value|Title" when the player has no current item (stopped or
// without metadata); "off" when no chosen player is on the bus; "err|-1728"
// when the player answers with an error; an error on standard error when the
// bus cannot be asked. No reply (none) when the bus or the player does not
// answer within the time allowed, as for a script that does not finish: the
// poller holds the position until it answers. The script text itself is not
// interpreted.
// A reply with a position also carries the reading itself, with the player's
// Rate, for the poller's playback model.
//
// The pause between polls ends when an MPRIS name comes or goes on the bus;
// until then the bus's listing of the players stands (see MprisBus).
//
// runToCompletion() returns at once: automating a player over D-Bus needs no
// consent on Linux.

#include "platform/ScriptRunner.h"

#include <atomic>
#include <string>

namespace caplumina {

namespace mpris {
class MprisBus;
}

class MprisScriptRunner final : public ScriptRunner {
public:
    /// Follows the player named by `identity` (see identityFromSetting()).
    MprisScriptRunner(mpris::MprisBus& bus, std::string identity);
    ~MprisScriptRunner() override;
    MprisScriptRunner(const MprisScriptRunner&) = delete;
    MprisScriptRunner& operator=(const MprisScriptRunner&) = delete;

    std::optional<ScriptOutput> run(const std::string& script, double timeoutSeconds) override;
    void runToCompletion(const std::string& script) override {}
    /// The identity followed ("mpv"); for any player, the one chosen last, or
    /// None before any was chosen.
    std::optional<std::string> targetName() const override;
    bool pauseUntilNews(double seconds) override;
    /// Every later run() returns none at once, and a pause ends. A question
    /// already on the bus still waits for its answer or its time limit (at
    /// most the run's timeout).
    void interrupt() override;

    /// The error number replied when the player fails to answer ("can't get").
    static constexpr int PlayerErrorNumber = -1728;

private:
    mpris::MprisBus& bus_;
    std::string identity_;
    std::atomic<bool> interrupted_{false};
    int wakeFd_ = -1; // an eventfd, readable once interrupted
};

} // namespace caplumina
