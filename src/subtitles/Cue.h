#pragma once
// One subtitle cue: shown from `start` to `end`, in seconds of subtitle time.

#include <string>

namespace caplumina {

struct Cue {
    double start = 0;
    double end = 0;
    std::string text; // lines joined by a single line feed, markup removed

    bool operator==(const Cue&) const = default;
};

} // namespace caplumina
