#include "audiosync/PlaybackTimeline.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

SpeechTrack keyedInRuns(const SpeechTrack& heard) {
    // Frames further apart than this broke the run: a seek, a step of the
    // source's position, or sound lost on the way (a hole in the stream).
    constexpr double kStepTolerance = 0.003;
    SpeechTrack out = heard;
    std::vector<double> starts; // of the run's line, from each frame
    for (std::size_t first = 0; first < heard.size();) {
        std::size_t end = first + 1;
        while (end < heard.size() && std::fabs(heard[end].position - heard[end - 1].position -
                                               kSpeechFrameSeconds) <= kStepTolerance)
            ++end;
        starts.clear();
        for (std::size_t i = first; i < end; ++i)
            starts.push_back(heard[i].position -
                             static_cast<double>(i - first) * kSpeechFrameSeconds);
        const auto mid = starts.begin() + static_cast<std::ptrdiff_t>(starts.size() / 2);
        std::nth_element(starts.begin(), mid, starts.end());
        for (std::size_t i = first; i < end; ++i)
            out[i].position = *mid + static_cast<double>(i - first) * kSpeechFrameSeconds;
        first = end;
    }
    return out;
}

} // namespace caplumina
