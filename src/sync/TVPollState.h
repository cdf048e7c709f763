#pragma once
// The poller's published state and the rules that move it, free of threads,
// locks and clocks so that each reply's effect can be checked exactly.

#include "sync/PlaybackModel.h"
#include "sync/PollReply.h"
#include "sync/SyncSnapshot.h"

#include <optional>
#include <string>

namespace caplumina {

inline constexpr const char* kTVConnecting = "Connecting to the TV app\u2026";
inline constexpr const char* kTVPermissionNeeded =
    "Automation permission needed \u2014 System Settings \u203a Privacy & Security \u203a "
    "Automation \u203a Caplumina \u2192 enable TV";
inline constexpr const char* kTVNotPlaying = "TV app is not playing";
inline constexpr const char* kTVCannotRead = "Cannot read the TV app (check Automation permission)";

struct TVPollState {
    explicit TVPollState(double constructedAt) : anchorTS(constructedAt) {}

    bool ok = false;      // the anchor is usable
    bool playing = false; // player state of the anchor
    double anchorPos = 0; // position of the anchor, seconds
    double anchorTS;      // uptime at which anchorPos held
    std::string track;    // name from the last usable reply
    std::string statusText = kTVConnecting;
    bool permissionDenied = false;    // automation was refused
    bool idleFlag = false;            // the last failure means nothing is playing
    std::optional<double> lastRawPos; // unsmoothed position of the last usable reply
    int stallPolls = 0;               // consecutive usable replies repeating the position
    bool stalled = false;             // position held frozen
    bool consentGranted = false;      // automation of the TV app is known to be allowed
    int failures = 0;                 // consecutive polls without a usable reply
    PlaybackModel player;             // positions of a player that says its rate

    /// A usable reply, run between uptimes t0 and t1: re-anchors at the
    /// mid-poll time, blends small deviations from the prediction and
    /// detects a position that stopped advancing.
    void applySuccess(const PollReply& reply, double t0, double t1);
    /// A usable reply that came with the player's own reading (its rate
    /// too): the position follows the playback model instead of the blend.
    void applyPlayerReading(const PlayerSample& sample, const std::string& name, double t0,
                            double t1);
    /// An unusable reply with the runner's two streams (empty when it gave
    /// nothing): a refusal of automation takes effect at once, anything else
    /// from the third failure in a row, which also forgets the player's model.
    void applyFailure(const std::string& out, const std::string& err);
    /// The state as the controller sees it at uptime `now`.
    SyncSnapshot snapshot(double now) const;
};

} // namespace caplumina
