#pragma once
// One reading of the playback state, copied out of a source.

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

    bool operator==(const SyncSnapshot&) const = default;
};

} // namespace caplumina
