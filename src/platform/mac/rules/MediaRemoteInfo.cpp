/*
 * Builds the JSON payload from optional inputs, treating a reported number that is not finite as
 * if it had not been reported.
 */
#include "platform/mac/rules/MediaRemoteInfo.h"

#include "platform/NowPlayingLines.h"

#include <cmath>

namespace caplumina::mac {

nlohmann::json payloadFrom(const NowPlayingInfo& info, double now) {
    nlohmann::json p = nlohmann::json::object();
    if (!info.bundleIdentifier || info.bundleIdentifier->empty())
        return p;
    const std::optional<double> rate =
        info.playbackRate && std::isfinite(*info.playbackRate) ? info.playbackRate : std::nullopt;
    // The explicit answer wins over the rate: false with rate 1 gives playing false and
    // playbackRate 0, while true with rate 0 gives playing true and keeps 0.
    const bool playing = info.isPlaying ? *info.isPlaying : (rate && *rate > 0);
    p["bundleIdentifier"] = *info.bundleIdentifier;
    p["playing"] = playing;
    p["playbackRate"] = playing ? rate.value_or(1.0) : 0.0;
    p["title"] = info.title.value_or("");
    if (info.elapsedTime && std::isfinite(*info.elapsedTime)) {
        p["elapsedTime"] = *info.elapsedTime;
        const bool stamped = info.timestamp && std::isfinite(*info.timestamp);
        p["timestamp"] = isoTimestamp(stamped ? *info.timestamp : now);
    }
    return p;
}

} // namespace caplumina::mac
