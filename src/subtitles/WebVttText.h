#pragma once
// What WebVTT adds to the shared grammar: timings without hours, metadata
// blocks that never show, the line setting that places a cue at the top, and
// character references in cue text.

#include "subtitles/StyleMarks.h"

#include <string>
#include <string_view>
#include <vector>

namespace caplumina::webvtt {

/// When `line` begins (after spaces or tabs) with a WebVTT timing,
/// "[hh:]mm:ss.ttt --> [hh:]mm:ss.ttt", hours of any number of digits and
/// optional on either side: its start and end in seconds.
bool readTiming(std::string_view line, double& start, double& end);

/// Whether the cue settings of the timing line `line` place the cue in the
/// upper half of the video: "line:" a percentage below 50, or a line number
/// counted from the top that lies there (0 to 9, the lines being about a
/// nineteenth of the video's height each), or from the bottom (-10 and less).
bool placedAtTop(std::string_view line);

/// True when a block whose first line is `line` is a NOTE, STYLE or REGION block.
bool isMetadataBlock(std::string_view line);

/// Appends `text` to `out` with its character references decoded as HTML
/// decodes them in text: every named reference (&amp; &eacute; &NotEqualTilde;
/// and the rest of HTML's list, HtmlEntities.h), the legacy ones without their
/// ";" (&amp &copy), and numeric ones (&#233; &#xE9;; a reference to no
/// character becomes U+FFFD). Anything else stays as written. `marks`,
/// sorted, move with the text they stand in.
void appendDecodingReferences(std::string_view text, std::string& out,
                              std::vector<RemovedMark>& marks);

} // namespace caplumina::webvtt
