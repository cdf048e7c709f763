#pragma once
// Which line the study commands mean at a subtitle time: the line to replay,
// the one before it and the one after.

#include "core/CueLookup.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace caplumina {

/// The line a replay goes back to at subtitle time `t`: the one showing,
/// else (between lines) the latest that began; none before the first.
inline std::optional<std::size_t> currentLine(const std::vector<Cue>& cues,
                                              const std::vector<double>& starts, double t) {
    if (const Cue* shown = cueAt(cues, starts, t))
        return static_cast<std::size_t>(shown - cues.data());
    const std::size_t begun = cuesStartedBy(starts, t);
    if (begun == 0)
        return std::nullopt;
    return begun - 1;
}

/// The second track's line showing at the middle of the first track's
/// `line` (second-track time = first's + `secondOffset`), or null.
inline const Cue* secondLineBeside(const Cue& line, const std::vector<Cue>& secondCues,
                                   const std::vector<double>& secondStarts, double secondOffset) {
    if (secondCues.empty())
        return nullptr;
    return cueAt(secondCues, secondStarts, (line.start + line.end) / 2 + secondOffset);
}

/// The line `step` lines from the current one (-1 the previous, +1 the
/// next), kept within the file; before the first line, the next is the first.
inline std::optional<std::size_t>
lineAfter(const std::vector<Cue>& cues, const std::vector<double>& starts, double t, long step) {
    if (cues.empty())
        return std::nullopt;
    const std::optional<std::size_t> current = currentLine(cues, starts, t);
    const long from = current ? static_cast<long>(*current) : -1;
    const long last = static_cast<long>(cues.size()) - 1;
    long to = from + step;
    if (to < 0)
        to = 0;
    if (to > last)
        to = last;
    return static_cast<std::size_t>(to);
}

} // namespace caplumina
