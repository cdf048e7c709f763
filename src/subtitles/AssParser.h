#pragma once
// Reading ASS and SSA files (.ass, .ssa): the Dialogue lines of the
// [Events] section, their fields in the order its Format line gives, times
// in centiseconds. In the text "\N" and "\n" break lines and "\h" is a
// no-break space; override blocks ({\i1}, {\an8}, ...) are removed and the
// ones that style or place the cue become its spans and top flag, over the
// italics, weight, underline and alignment of the line's style. Drawings
// (\p1) have no text and are left out.

#include "subtitles/Cue.h"
#include "subtitles/CueTextWriter.h"

#include <string_view>
#include <vector>

namespace caplumina {

/// The cues of ASS/SSA text (UTF-8, line feeds only), sorted by start time;
/// their texts go to `texts`.
std::vector<Cue> parseAss(std::string_view text, CueTextWriter& texts);

} // namespace caplumina
