#include "platform/linux/NowPlayingMessage.h"

namespace caplumina::mpris {

using nlohmann::json;

json payloadFor(const std::optional<ReportedPlayer>& player) {
    json p = json::object();
    if (!player)
        return p;
    const PlayerState& s = player->state;
    p["bundleIdentifier"] = player->identity;
    p["playing"] = s.playing();
    // As the now-playing services report it: the rate while playing, 0 while paused.
    p["playbackRate"] = s.playing() ? s.rate : 0.0;
    p["title"] = s.title;
    if (s.hasTrack && s.position) {
        p["elapsedTime"] = *s.position;
        p["timestamp"] = isoTimestamp(s.readAtWallClock);
    }
    return p;
}

std::optional<std::string> NowPlayingMessages::next(const std::optional<ReportedPlayer>& player) {
    return lines_.next(payloadFor(player));
}

} // namespace caplumina::mpris
