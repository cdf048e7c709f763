#pragma once
// The lines the now-playing helper prints: one JSON object per line,
// {"type":"data","payload":{...},"diff":bool}. The payload carries
// "bundleIdentifier" (the player identity), "playing", "playbackRate",
// "title" and, while a current item is loaded, "elapsedTime" with the
// "timestamp" (UTC, "yyyy-MM-ddTHH:mm:ss.SSSZ") at which it held. A stalled
// player is "playing" at "playbackRate" 0.
//
// NowPlayingMessages remembers the last payload it sent and makes each next
// line as small as it can: a diff with the changed members, or the full set
// when the player changed or a member disappeared (a diff cannot remove one).

#include "platform/linux/MprisBus.h"
#include "sync/PlaybackModel.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace caplumina::mpris {

/// The player being reported, as the helper sees it.
struct ReportedPlayer {
    std::string identity; // "bundleIdentifier"
    PlayerState state;
    /// Where the playback model puts the position (wall-clock seconds), in
    /// place of the raw reading; rate 0 while playing means stalled.
    std::optional<PlaybackLine> line;
};

/// `seconds` since 1970 (UTC) as "yyyy-MM-ddTHH:mm:ss.SSSZ".
std::string isoTimestamp(double seconds);

/// The complete payload for `player`, or an empty object for no player.
nlohmann::json payloadFor(const std::optional<ReportedPlayer>& player);

class NowPlayingMessages {
public:
    /// The line (without its line feed) that brings a reader from the last
    /// payload to the one for `player`, or none when nothing changed. Only a
    /// new timestamp, with the position unchanged, is no change; nor is a
    /// position on the line the reader already extrapolates (within 2 ms),
    /// until a second has passed since the last line.
    std::optional<std::string> next(const std::optional<ReportedPlayer>& player);

private:
    std::optional<nlohmann::json> last_;
    double lastAt_ = 0; // wall clock of the last position sent
};

} // namespace caplumina::mpris
