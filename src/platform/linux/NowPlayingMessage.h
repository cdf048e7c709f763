#pragma once
// The now-playing helper's payload for an MPRIS player (the line format and
// the diffs are NowPlayingLines'). A stalled player is "playing" at
// "playbackRate" 0; a position on the line already sent is left out.

#include "platform/NowPlayingLines.h"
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

using caplumina::isoTimestamp;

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
    NowPlayingLines lines_;
};

} // namespace caplumina::mpris
