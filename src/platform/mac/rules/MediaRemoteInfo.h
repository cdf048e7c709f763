#pragma once
// What the system's now-playing service (the private MediaRemote framework)
// reports, turned into the adapter's payload (see NowPlayingLines.h). The
// framework's .mm side copies the values it is given into a NowPlayingInfo
// without judging them; payloadFrom() decides what the reader is told.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace caplumina::mac {

struct NowPlayingInfo {
    std::optional<std::string> bundleIdentifier{}; // the now-playing application; none: no player
    std::optional<bool> isPlaying{};               // the application's is-playing answer
    std::optional<double> playbackRate{};          // kMRMediaRemoteNowPlayingInfoPlaybackRate
    std::optional<double> elapsedTime{};           // kMRMediaRemoteNowPlayingInfoElapsedTime
    std::optional<double> timestamp{};  // kMRMediaRemoteNowPlayingInfoTimestamp, Unix seconds
    std::optional<std::string> title{}; // kMRMediaRemoteNowPlayingInfoTitle
};

/// The payload for `info`, `now` being the wall clock in Unix seconds:
/// empty without a bundle identifier; "playing" from the is-playing answer,
/// else from a positive rate; "playbackRate" the rate while playing (1 when
/// not given) and 0 otherwise; "title" the title or empty; "elapsedTime"
/// only when reported (and finite), with the "timestamp" at which it held
/// (`now` when none was reported or it is not finite).
nlohmann::json payloadFrom(const NowPlayingInfo& info, double now);

} // namespace caplumina::mac
