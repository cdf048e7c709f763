#pragma once
// What WebVTT adds to the shared grammar: metadata blocks that never show,
// and character references in cue text.

#include "subtitles/StyleMarks.h"

#include <string>
#include <string_view>
#include <vector>

namespace caplumina::webvtt {

/// True when a block whose first line is `line` is a NOTE, STYLE or REGION block.
bool isMetadataBlock(std::string_view line);

/// Appends `text` to `out` with its character references decoded: &amp;
/// &lt; &gt; &quot; &apos; &nbsp; &lrm; &rlm; and numeric ones (&#233;
/// &#xE9;; a reference to no character becomes U+FFFD). Anything else stays
/// as written. `marks`, sorted, move with the text they stand in.
void appendDecodingReferences(std::string_view text, std::string& out,
                              std::vector<RemovedMark>& marks);

} // namespace caplumina::webvtt
