#pragma once
// Playback position and subtitle time: the tick maps position × scale +
// offset (scale first), the second track adds its extra offset on top, and
// steering the player goes back the other way.

#include <optional>

namespace caplumina {

struct TimeMapping {
    double offset = 0;
    double scale = 1.0;
    double secondOffset = 0; // the second track's extra offset over the first's

    /// The first track's subtitle time at player position `position`.
    double subtitleTime(double position) const { return position * scale + offset; }
    /// The player position at which the first track reaches subtitle time `t`.
    double playerTime(double t) const { return (t - offset) / scale; }
    /// The player position at which the second track reaches its own time `t`.
    double playerTimeOfSecond(double t) const { return playerTime(t - secondOffset); }
};

/// The mapping through two marks (position v, subtitle time t), as the
/// two-point calibration computes it: none when the marks share a position.
inline std::optional<TimeMapping> mappingThrough(double v1, double t1, double v2, double t2) {
    if (v2 == v1)
        return std::nullopt;
    const double rate = (t2 - t1) / (v2 - v1);
    return TimeMapping{t1 - v1 * rate, rate, 0};
}

} // namespace caplumina
