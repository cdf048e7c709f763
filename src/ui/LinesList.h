#pragma once
// The rows of the list of lines: each line of the first track at the player
// time where it begins, with the second track's line of that moment.

#include "core/TimeMapping.h"
#include "platform/LinesView.h"
#include "subtitles/Cue.h"

#include <vector>

namespace caplumina {

/// One row per cue of `cues`, in order. The time is where the player shows
/// the line (through `mapping`, never below 0); the second track's line is
/// the one showing at the middle of the first's.
std::vector<LineRow> lineRows(const std::vector<Cue>& cues, const std::vector<Cue>& secondCues,
                              const std::vector<double>& secondStarts, const TimeMapping& mapping);

} // namespace caplumina
