#include "core/TickSchedule.h"

#include "overlay/Wordmark.h"

#include <algorithm>
#include <cmath>

namespace caplumina {

namespace {
// A hint holds the line while uptime <= hintUntil, and a cue shows until its
// subtitle time passes its end: the tick comes just after. Never sooner
// either: a moment due now (a sweep ending as the tick runs) is then past.
constexpr double kJustAfter = 0.001;

constexpr int kFramesPerCycle = static_cast<int>(kWordmarkCycle / kFrameInterval + 0.5);

double cycleStartOf(double now) {
    return std::floor(now / kWordmarkCycle) * kWordmarkCycle;
}

/// The frame `now` falls in, counted from its cycle's start; a hair of
/// floating-point error below a frame's start still counts as that frame.
int frameInCycle(double now, double cycleStart) {
    const int k = static_cast<int>(std::floor((now - cycleStart) / kFrameInterval + 1e-6));
    return std::clamp(k, 0, kFramesPerCycle - 1);
}

double phaseOfFrame(int frame) {
    return static_cast<double>(frame) / kFramesPerCycle;
}
} // namespace

double brandPhaseAt(double now) {
    return phaseOfFrame(frameInCycle(now, cycleStartOf(now)));
}

double nextTickAt(const TickOutlook& o) {
    double at = o.now + kLongestRest;
    const auto consider = [&](double t) { at = std::min(at, std::max(t, o.now + kJustAfter)); };

    if (o.everyFrame)
        consider(o.now + kFrameInterval);
    if (o.hintUntil >= o.now)
        consider(o.hintUntil + kJustAfter);
    if (o.sourceChangesAt)
        consider(*o.sourceChangesAt);

    if (o.position && o.rate > 0) {
        // The status line shows the position's whole seconds (truncated, 00:00 below zero).
        const double nextSecond = std::floor(std::max(*o.position, 0.0)) + 1;
        consider(o.now + (nextSecond - *o.position) / o.rate);
        const double subtitleSpeed = o.rate * o.scale;
        if (o.untilCueChange && subtitleSpeed > 0)
            consider(o.now + *o.untilCueChange / subtitleSpeed + kJustAfter);
    }

    if (o.sheen) {
        const double cycleStart = cycleStartOf(o.now);
        const int frame = frameInCycle(o.now, cycleStart);
        if (wordmark::sheenAt(phaseOfFrame(frame)))
            // The next frame on the grid; the one at the sweep's end takes
            // the band off the word.
            consider(std::min(cycleStart + (frame + 1) * kFrameInterval,
                              cycleStart + wordmark::kSheenShare * kWordmarkCycle));
        else
            consider(cycleStart + kWordmarkCycle);
    }
    return at;
}

} // namespace caplumina
