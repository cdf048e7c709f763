#pragma once
// The lines a now-playing adapter prints: one JSON object per line,
// {"type":"data","payload":{...},"diff":bool}. The payload carries
// "bundleIdentifier" (the player), "playing", "playbackRate", "title" and,
// while a current item is loaded, "elapsedTime" with the "timestamp" (UTC,
// "yyyy-MM-ddTHH:mm:ss.SSSZ") at which it held; an empty payload means that
// nothing is playing.
//
// NowPlayingLines remembers the last payload it sent and makes each next line
// as small as it can: a diff with the changed members, or the full set when
// the player changed or a member disappeared (a diff cannot remove one).
// Every adapter (the MPRIS helper, the MediaRemote framework) prints through it.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace caplumina {

/// `seconds` since 1970 (UTC) as "yyyy-MM-ddTHH:mm:ss.SSSZ".
std::string isoTimestamp(double seconds);

class NowPlayingLines {
public:
    /// The line (without its line feed) that brings a reader from the last
    /// payload to `payload`, or none when nothing changed. Only a new
    /// timestamp, with the position unchanged, is no change. With `at`, the
    /// moment (seconds) the payload's position holds, a position that lies
    /// on the line the reader extrapolates from the last one is no change
    /// either, for up to a second (a heartbeat then goes out).
    std::optional<std::string> next(nlohmann::json payload, std::optional<double> at = std::nullopt);

private:
    std::optional<nlohmann::json> last_;
    std::optional<double> lastAt_; // the moment of the last position sent, when given
};

} // namespace caplumina
