#pragma once
// Which cue shows at a subtitle time: a binary search over the start times,
// then a look back over at most the four latest-starting cues that have begun.

#include "subtitles/Cue.h"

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

/// The cue to show at subtitle time `t`, or null for none. Where cues overlap
/// the one later in the list wins; a long cue that began before the four
/// latest-starting ones is no longer found, which keeps the lookup bounded.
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

/// The first subtitle time after `t` at which cueAt() may answer otherwise:
/// the next cue's start, or the end of one of the cues it looks back over
/// (it still shows at its end, and is gone just after); none when no cue
/// starts or ends after `t`.
inline std::optional<double> nextCueChange(const std::vector<Cue>& cues,
                                           const std::vector<double>& starts, double t) {
    const std::size_t lo = cuesStartedBy(starts, t);
    std::optional<double> next;
    if (lo < starts.size())
        next = starts[lo];
    for (std::size_t i = lo > 4 ? lo - 4 : 0; i < lo; ++i)
        if (cues[i].end >= t && (!next || cues[i].end < *next))
            next = cues[i].end;
    return next;
}

} // namespace caplumina
