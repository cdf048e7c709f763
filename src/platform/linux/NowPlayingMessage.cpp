#include "platform/linux/NowPlayingMessage.h"

#include <cmath>

namespace caplumina::mpris {

using nlohmann::json;

namespace {
// The moment a payload's position holds, as the timestamp names it.
double positionTime(const std::optional<ReportedPlayer>& player) {
    const PlayerState& s = player->state;
    return std::round((player->line ? player->line->at : s.readAtWallClock) * 1000) / 1000;
}
} // namespace

json payloadFor(const std::optional<ReportedPlayer>& player) {
    json p = json::object();
    if (!player)
        return p;
    const PlayerState& s = player->state;
    p["bundleIdentifier"] = player->identity;
    p["playing"] = s.playing();
    // As the now-playing services report it: the rate while playing, 0 while paused.
    p["playbackRate"] = s.playing() ? (player->line ? player->line->rate : s.rate) : 0.0;
    p["title"] = s.title;
    if (s.hasTrack && s.position) {
        // Milliseconds are all the timestamp carries: the position is given
        // for the millisecond it names.
        const double at = positionTime(player);
        p["elapsedTime"] = player->line ? player->line->positionAt(at) : *s.position;
        p["timestamp"] = isoTimestamp(at);
    }
    return p;
}

std::optional<std::string> NowPlayingMessages::next(const std::optional<ReportedPlayer>& player) {
    json payload = payloadFor(player);
    const std::optional<double> at =
        payload.contains("timestamp") ? std::optional<double>(positionTime(player)) : std::nullopt;
    return lines_.next(std::move(payload), at);
}

} // namespace caplumina::mpris
