#include "platform/mac/rules/MediaRemoteInfo.h"

#include "platform/NowPlayingLines.h"

#include <cmath>

namespace caplumina::mac {

nlohmann::json payloadFrom(const NowPlayingInfo& info, double now) {
    nlohmann::json p = nlohmann::json::object();
    if (!info.bundleIdentifier || info.bundleIdentifier->empty())
        return p;
    // A plain double beside its flag: a copied optional reads as possibly
    // uninitialized to GCC's optimizer once the JSON conversion is inlined.
    const bool rateKnown = info.playbackRate && std::isfinite(*info.playbackRate);
    const double rate = rateKnown ? *info.playbackRate : 1.0;
    const bool playing = info.isPlaying ? *info.isPlaying : (rateKnown && rate > 0);
    p["bundleIdentifier"] = *info.bundleIdentifier;
    p["playing"] = playing;
    p["playbackRate"] = playing ? rate : 0.0;
    p["title"] = info.title.value_or("");
    if (info.elapsedTime && std::isfinite(*info.elapsedTime)) {
        p["elapsedTime"] = *info.elapsedTime;
        const bool stamped = info.timestamp && std::isfinite(*info.timestamp);
        p["timestamp"] = isoTimestamp(stamped ? *info.timestamp : now);
    }
    return p;
}

} // namespace caplumina::mac
