#pragma once
// One subtitle cue: shown from `start` to `end`, in seconds of subtitle time.

#include <cstdint>
#include <string>
#include <vector>

namespace caplumina {

/// Styles a file marks on part of a cue's text (<i>, {\i1}, ...), as bits.
enum StyleBits : std::uint8_t { kItalic = 1, kBold = 2, kUnderline = 4 };

/// A run of a cue's text in one style: bytes [begin, end) of `Cue::text`.
struct StyleSpan {
    std::uint32_t begin = 0, end = 0;
    std::uint8_t style = 0; // StyleBits
    bool operator==(const StyleSpan&) const = default;
};

struct Cue {
    double start = 0;
    double end = 0;
    std::string text;               // lines joined by a single line feed, markup removed
    std::vector<StyleSpan> spans{}; // the styled runs of `text`, in order, none overlapping
    bool top = false;               // placed at the top ({\an8} and the like)

    bool operator==(const Cue&) const = default;
};

} // namespace caplumina
