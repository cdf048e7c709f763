#include "platform/NowPlayingLines.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace caplumina {

using nlohmann::json;

std::string isoTimestamp(double seconds) {
    double whole = std::floor(seconds);
    int millis = static_cast<int>(std::lround((seconds - whole) * 1000));
    if (millis == 1000) {
        whole += 1;
        millis = 0;
    }
    const std::time_t t = static_cast<std::time_t>(whole);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
    return buf;
}

namespace {
constexpr double kOnLineTolerance = 0.002; // seconds
// Seconds between lines while on the line, at most. The helper reads once a
// second, so a little less: a reading that comes early must not wait a
// second more for its line.
constexpr double kHeartbeat = 0.9;
} // namespace

std::optional<std::string> NowPlayingLines::next(json payload, std::optional<double> at) {
    const auto dump = [](const json& j) {
        return j.dump(-1, ' ', false, json::error_handler_t::replace);
    };

    bool full = !last_ || last_->value("bundleIdentifier", json()) !=
                              payload.value("bundleIdentifier", json());
    if (last_)
        for (const auto& [key, value] : last_->items())
            if (!payload.contains(key))
                full = true;

    json message = {{"type", "data"}};
    if (full) {
        if (last_ && *last_ == payload)
            return std::nullopt;
        message["payload"] = payload;
        message["diff"] = false;
    } else {
        json changed = json::object();
        for (const auto& [key, value] : payload.items())
            if (key != "timestamp" && (!last_->contains(key) || (*last_)[key] != value))
                changed[key] = value;
        // A position on the line the reader extrapolates already tells it nothing.
        if (at && lastAt_ && changed.size() == 1 && changed.contains("elapsedTime") &&
            *at - *lastAt_ < kHeartbeat && last_->contains("elapsedTime")) {
            const double rate =
                payload.value("playing", false) ? payload.value("playbackRate", 0.0) : 0.0;
            const double expected =
                (*last_)["elapsedTime"].get<double>() + rate * (*at - *lastAt_);
            if (std::abs(expected - payload["elapsedTime"].get<double>()) < kOnLineTolerance)
                changed.clear();
        }
        if (changed.empty())
            return std::nullopt;
        // A position is only meaningful with the moment it held.
        if (changed.contains("elapsedTime") || changed.contains("playing") ||
            changed.contains("playbackRate")) {
            if (payload.contains("elapsedTime")) {
                changed["elapsedTime"] = payload["elapsedTime"];
                changed["timestamp"] = payload["timestamp"];
            }
        }
        message["payload"] = changed;
        message["diff"] = true;
    }
    if (payload.contains("timestamp"))
        lastAt_ = at;
    last_ = std::move(payload);
    return dump(message);
}

} // namespace caplumina
