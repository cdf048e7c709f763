#pragma once
// The style marks inside a cue's text: HTML-like tags (<i>, </b>, <u>) and
// ASS override blocks ({\i1}, {\b0}, {\an8}). The parser removes them from
// the text; this turns the ones that carry a style into spans of the text
// left, and tells whether a block places the cue at the top.

#include "subtitles/Cue.h"

#include <string_view>
#include <vector>

namespace caplumina {

/// A mark removed from a cue's text, and where it stood in the text left.
struct RemovedMark {
    std::size_t at = 0;    // byte offset in the text without marks
    std::string_view mark; // "<i>", "{\i1\an8}"
};

/// Collects removed marks in text order and builds the cue's spans.
class StyleMarks {
public:
    void clear() { marks_.clear(); }
    void add(std::size_t at, std::string_view mark) { marks_.push_back({at, mark}); }
    bool empty() const { return marks_.empty(); }
    /// The marks so far, for passes that move the text under them.
    std::vector<RemovedMark>& marks() { return marks_; }

    /// The spans of a text of `size` bytes, and whether it is placed at the
    /// top. `baseStyle` and `baseTop` hold where no mark says otherwise (an
    /// ASS style's italics and alignment).
    CueStyle apply(std::size_t size, std::uint8_t baseStyle, bool baseTop) const;

private:
    std::vector<RemovedMark> marks_;
    mutable std::vector<StyleSpan> spans_; // reused between cues
};

} // namespace caplumina
