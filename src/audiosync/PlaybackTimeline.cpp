#include "audiosync/PlaybackTimeline.h"

#include <algorithm>
#include <cmath>

namespace caplumina {

namespace {
constexpr double kKeepSeconds = 60;
// Between two notes the position must advance as the clock does; a larger
// difference means a seek (or a stall) happened in between.
constexpr double kSeekTolerance = 0.25;
} // namespace

void PlaybackTimeline::note(double now, std::optional<double> position, bool playing) {
    std::lock_guard lock(mutex_);
    notes_.push_back({now, position, playing});
    while (!notes_.empty() && notes_.front().uptime < now - kKeepSeconds)
        notes_.pop_front();
}

PlaybackTimeline::Lookup PlaybackTimeline::positionAt(double at) const {
    std::lock_guard lock(mutex_);
    const auto after = std::upper_bound(notes_.begin(), notes_.end(), at,
                                        [](double u, const Note& n) { return u < n.uptime; });
    if (after == notes_.end())
        return {Answer::Later, 0};
    if (after == notes_.begin())
        return {Answer::Unknown, 0};
    const Note& a = *(after - 1);
    const Note& b = *after;
    if (!a.position || !b.position || !a.playing || !b.playing)
        return {Answer::Unknown, 0};
    const double elapsed = b.uptime - a.uptime;
    if (std::fabs((*b.position - *a.position) - elapsed) > kSeekTolerance)
        return {Answer::Unknown, 0};
    const double f = elapsed > 0 ? (at - a.uptime) / elapsed : 0;
    return {Answer::Known, *a.position + f * (*b.position - *a.position)};
}

} // namespace caplumina
