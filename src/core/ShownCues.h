#pragma once
// What the panel shows of the cues on at one time. Cues placed at the top
// ({\an8}, WebVTT's line:0) go in one block that hangs from the strip's top
// edge; the rest are stacked in list order, one under the other, in a block
// on the strip's bottom edge; the second track's cues join in one text.

#include "subtitles/Cue.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace caplumina {

/// One block of text: a cue's, or several joined by line feeds, with the
/// styled runs in its bytes.
struct TextBlock {
    std::string_view text;
    std::span<const StyleSpan> spans;
};

struct ShownCues {
    TextBlock bottom;        // the cues not placed at the top
    TextBlock top;           // the cues placed at the top
    std::string_view second; // the second track's cues, empty when none
};

/// Builds the blocks from the cues on now. Views point into the cues or into
/// this builder: they hold until the next build or the cues change. A tick
/// with one cue on copies nothing.
class ShownCuesBuilder {
public:
    /// The cues `on` (indices in list order) of `cues`, and the second
    /// track's `secondOn` of `secondCues`.
    const ShownCues& build(const std::vector<Cue>& cues, std::span<const std::size_t> on,
                           const std::vector<Cue>& secondCues,
                           std::span<const std::size_t> secondOn);

private:
    struct Joined {
        std::string text;
        std::vector<StyleSpan> spans;
        StyleSpans one; // a lone cue's spans, which may live in this value
    };
    /// The block of the cues among `on` whose placement is `top`.
    TextBlock join(const std::vector<Cue>& cues, std::span<const std::size_t> on, bool top,
                   Joined& into);

    Joined bottom_, top_;
    std::string second_;
    ShownCues shown_;
};

} // namespace caplumina
