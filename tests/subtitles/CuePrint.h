#pragma once
// Cues printed readably in test failures.

#include "subtitles/Cue.h"

#include <ostream>
#include <vector>

namespace caplumina {

/// The spans of a cue as a list, to compare with expected ones.
inline std::vector<StyleSpan> spansOf(const Cue& c) {
    const StyleSpans spans = c.style.spans();
    return {spans.begin(), spans.end()};
}

inline void PrintTo(const Cue& c, std::ostream* os) {
    *os << "{" << c.start << ", " << c.end << ", \"" << c.text.view() << "\"";
    for (const StyleSpan& s : c.style.spans())
        *os << " [" << s.begin << "," << s.end << ")" << int(s.style);
    if (c.style.top())
        *os << " top";
    *os << "}";
}

} // namespace caplumina
