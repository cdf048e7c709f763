#pragma once
// The poller's published state and the rules that move it, free of threads,
// locks and clocks so that each reply's effect can be checked exactly.

#include "sync/PlaybackModel.h"
#include "sync/PollReply.h"
#include "sync/SyncSnapshot.h"
#include "sync/SyncTexts.h"

#include <optional>
#include <string>

namespace caplumina {

/// "mpv is not answering": `name` is the player's (ScriptRunner::targetName()).
inline std::string notAnsweringText(const std::string& name) {
    return name + " is not answering";
}

/// How long a poll may go unanswered before the position is held and the
/// player is said not to answer (a poll takes milliseconds when it answers).
inline constexpr double kAnswerWait = 1.5;

/// A position the player said exactly (a seek's signal), at an uptime.
struct ExactPosition {
    double position = 0;
    double at = 0;
};

struct TVPollState {
    explicit TVPollState(double constructedAt, SyncTexts statusTexts = {})
        : anchorTS(constructedAt), texts(std::move(statusTexts)), statusText(texts.connecting) {}

    bool ok = false;      // the anchor is usable
    bool playing = false; // player state of the anchor
    double anchorPos = 0; // position of the anchor, seconds
    double anchorTS;      // uptime at which anchorPos held
    std::string track;    // name from the last usable reply
    SyncTexts texts;      // the status texts below are taken from
    std::string statusText;
    bool permissionDenied = false;     // automation was refused
    bool idleFlag = false;             // the last failure means nothing is playing
    std::optional<double> lastRawPos;  // unsmoothed position of the last usable reply
    int stallPolls = 0;                // consecutive usable replies repeating the position
    bool stalled = false;              // position held frozen
    bool consentGranted = false;       // automation of the TV app is known to be allowed
    int failures = 0;                  // consecutive polls without a usable reply
    std::optional<double> pollSince;   // uptime at which the poll in flight began
    std::optional<double> heldAt;      // since the last poll got no reply: the uptime held
    std::string playerName = "TV app"; // who is asked, for "… is not answering"
    PlaybackModel player;              // positions of a player that says its rate

    /// A usable reply, run between uptimes t0 and t1: re-anchors at the
    /// mid-poll time, blends small deviations from the prediction and
    /// detects a position that stopped advancing.
    void applySuccess(const PollReply& reply, double t0, double t1);
    /// A usable reply that came with the player's own reading (its rate
    /// too): the position follows the playback model instead of the blend.
    /// The reading counts at uptime `at`; an exact position the player said
    /// before it (`exact`) goes to the model first (PlaybackModel::exactAt()).
    void applyPlayerReading(const PlayerSample& sample, const std::string& name, double at,
                            std::optional<ExactPosition> exact = std::nullopt);
    /// An unusable reply with the runner's two streams (empty when it gave
    /// nothing): a refusal of automation takes effect at once, anything else
    /// from the third failure in a row, which also forgets the player's model.
    void applyFailure(const std::string& out, const std::string& err);
    /// Seconds from `now` until the next poll, at most `longest`: the player
    /// model's read schedule (PlaybackModel::nextReadAt()) once it knows the
    /// player, `longest` otherwise.
    double pauseBeforeNextPoll(double now, double longest) const;
    /// A poll asking `player` begins at uptime `t0`.
    void beginPoll(double t0, std::string name);
    /// The poll ended without any reply (the player did not answer in
    /// time): the anchored position is held, however many polls go
    /// unanswered, until a reply comes; with no usable anchor it counts as
    /// an unusable reply (applyFailure("", "")).
    void applyNoReply();
    /// The state as the controller sees it at uptime `now`. While the anchor
    /// is usable but the player does not answer (no reply to the last poll, or
    /// one in flight for kAnswerWait), the position is held where it stood
    /// when the silence began, with notAnsweringText() as the status; until
    /// then a poll in flight gives the moment it would (changesAt).
    SyncSnapshot snapshot(double now) const;
};

} // namespace caplumina
