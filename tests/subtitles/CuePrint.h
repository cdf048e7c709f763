#pragma once
// Cues printed readably in test failures.

#include "subtitles/Cue.h"

#include <ostream>

namespace caplumina {

inline void PrintTo(const Cue& c, std::ostream* os) {
    *os << "{" << c.start << ", " << c.end << ", \"" << c.text << "\"";
    for (const StyleSpan& s : c.spans)
        *os << " [" << s.begin << "," << s.end << ")" << int(s.style);
    if (c.top)
        *os << " top";
    *os << "}";
}

} // namespace caplumina
