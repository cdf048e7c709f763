#pragma once
// One reading of the playback state, copied out of a source.

#include <cmath>
#include <optional>
#include <string>

namespace caplumina {

struct SyncSnapshot {
    std::optional<double> position; // seconds on the player's timeline, extrapolated to now
    bool playing = false;           // the source believes playback is running
    std::string track;              // name of the current item, empty when unknown
    std::string status;             // why there is no position, or why it is held; else empty
    bool idle = false;              // the source knows nothing is playing
    bool holding = false;           // position frozen while reported as playing
                                    // (with a status: the player does not answer)
    double rate = 0;                // position seconds per second from here on; 0 while it stands
    // The uptime at which it changes by itself unless news comes first (a
    // question to the player left unanswered).
    std::optional<double> changesAt = std::nullopt;

    bool operator==(const SyncSnapshot&) const = default;
};

/// Whether `after` tells the controller something `before` did not foretell:
/// any field but the position and changesAt differs, or the position (both
/// taken at the same moment) moved by more than a few milliseconds (a blend
/// of a reading into the anchor is not worth a redraw).
inline bool changedNoticeably(const SyncSnapshot& before, const SyncSnapshot& after) {
    constexpr double kPositionSlack = 0.004; // seconds
    constexpr double kRateSlack = 1e-4;      // a hundredth of a percent
    if (before.position.has_value() != after.position.has_value() ||
        before.playing != after.playing || before.track != after.track ||
        before.status != after.status || before.idle != after.idle ||
        before.holding != after.holding || std::abs(before.rate - after.rate) > kRateSlack)
        return true;
    return before.position && std::abs(*before.position - *after.position) > kPositionSlack;
}

} // namespace caplumina
