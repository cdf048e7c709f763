#pragma once
// Which cues show at a subtitle time: every cue that has begun and not yet
// ended. A binary search over the start times finds those that have begun;
// the tree of ends (CueEnds) finds which of them are still on.

#include "subtitles/Cue.h"
#include "subtitles/CueEnds.h"

#include <cassert>
#include <cstddef>
#include <optional>
#include <vector>

namespace caplumina {

/// The number of cues whose start is at or before `t` (`starts` ascending).
inline std::size_t cuesStartedBy(const std::vector<double>& starts, double t) {
    std::size_t lo = 0;
    std::size_t hi = starts.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (starts[mid] <= t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

/// The cues on at subtitle time `t` (start <= t <= end, both ends
/// inclusive), as indices in list order, into `on` (cleared first). Returns
/// the first subtitle time after `t` at which the answer may change: the next
/// cue's start, or the end of a cue on now (it still shows at its end, and
/// is gone just after); none when no cue starts or ends after `t`.
inline std::optional<double> cuesOnAt(const std::vector<Cue>& cues,
                                      const std::vector<double>& starts, const CueEnds& ends,
                                      double t, std::vector<std::size_t>& on) {
    assert(cues.size() == starts.size() && ends.size() == cues.size());
    on.clear();
    const std::size_t lo = cuesStartedBy(starts, t);
    std::optional<double> next;
    if (lo < starts.size())
        next = starts[lo];
    ends.forEachEndingFrom(lo, t, [&](std::size_t i) {
        on.push_back(i);
        if (!next || cues[i].end < *next)
            next = cues[i].end;
    });
    return next;
}

/// The one line a command means at subtitle time `t` (replay it, copy it):
/// of the cues on, the one that began last, looking back over the four
/// latest-starting cues; null for none. What shows is cuesOnAt()'s answer.
inline const Cue* cueAt(const std::vector<Cue>& cues, const std::vector<double>& starts, double t) {
    assert(cues.size() == starts.size());
    const std::size_t lo = cuesStartedBy(starts, t);
    const std::size_t stop = lo > 4 ? lo - 4 : 0;
    for (std::size_t i = lo; i > stop; --i) {
        const Cue& c = cues[i - 1];
        if (c.start <= t && t <= c.end)
            return &c;
    }
    return nullptr;
}

/// The first subtitle time after `t` at which cuesOnAt() may answer otherwise.
inline std::optional<double> nextCueChange(const std::vector<Cue>& cues,
                                           const std::vector<double>& starts, const CueEnds& ends,
                                           double t) {
    std::vector<std::size_t> on;
    return cuesOnAt(cues, starts, ends, t, on);
}

} // namespace caplumina
