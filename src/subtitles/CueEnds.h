#pragma once
// The latest end among each run of a cue list in start order, as a tree, so
// that the cues still on at a time are found without a walk over all the
// cues that began before it: a sign or a song line that lasts a whole scene
// is found however many lines began while it showed.

#include "subtitles/Cue.h"

#include <cstddef>
#include <vector>

namespace caplumina {

class CueEnds {
public:
    CueEnds() = default;
    explicit CueEnds(const std::vector<Cue>& cues) : count_(cues.size()) {
        while (leaves_ < count_)
            leaves_ *= 2;
        latest_.assign(2 * leaves_, kNone);
        for (std::size_t i = 0; i < count_; ++i)
            latest_[leaves_ + i] =
                cues[i].end == cues[i].end ? cues[i].end : kNone; // NaN: never on
        for (std::size_t n = leaves_ - 1; n >= 1; --n)
            latest_[n] = latest_[2 * n] < latest_[2 * n + 1] ? latest_[2 * n + 1] : latest_[2 * n];
        reach_.resize(count_);
        double latest = kNone;
        for (std::size_t i = 0; i < count_; ++i)
            reach_[i] = latest = latest < latest_[leaves_ + i] ? latest_[leaves_ + i] : latest;
    }

    /// The number of cues it was built from.
    std::size_t size() const { return count_; }

    /// Calls `visit(i)` for every cue i among the first `first` whose end is
    /// at or after `t`, in list order. Visits O((k + 1) log n) nodes for k hits.
    template <class Visit>
    void forEachEndingFrom(std::size_t first, double t, Visit&& visit) const {
        if (first == 0 || count_ == 0 || !(reach_[first - 1] >= t))
            return;
        // Nearly always no cue before the latest one reaches `t`: a file's
        // cues follow one another, and the tree is only for where they overlap.
        if (first == 1 || !(reach_[first - 2] >= t)) {
            if (latest_[leaves_ + first - 1] >= t)
                visit(first - 1);
            return;
        }
        // Node, and the first leaf it covers and how many.
        struct Span {
            std::size_t node, begin, width;
        };
        Span stack[64];
        int depth = 0;
        stack[depth++] = {1, 0, leaves_};
        while (depth > 0) {
            const Span s = stack[--depth];
            if (s.begin >= first || !(latest_[s.node] >= t))
                continue;
            if (s.width == 1) {
                visit(s.begin);
                continue;
            }
            const std::size_t half = s.width / 2;
            // The right half first onto the stack, so the left comes off first.
            stack[depth++] = {2 * s.node + 1, s.begin + half, half};
            stack[depth++] = {2 * s.node, s.begin, half};
        }
    }

private:
    static constexpr double kNone = -1e300; // below every end, never NaN
    std::size_t count_ = 0;
    std::size_t leaves_ = 1;
    std::vector<double> latest_; // node n covers 2n and 2n + 1; leaves from leaves_
    std::vector<double> reach_;  // the latest end among the cues up to each one
};

} // namespace caplumina
