/*
 * Gathers the cues that are on into a bottom block, a top block and the second list's text, which
 * runTick() passes to render(). A lone cue is taken directly, while several are joined by newlines
 * in buffers the builder keeps. The result is a reference to a member, so the next build()
 * overwrites it.
 */
#include "core/ShownCues.h"

namespace caplumina {

TextBlock ShownCuesBuilder::join(const std::vector<Cue>& cues, std::span<const std::size_t> on,
                                 bool top, Joined& into) {
    // Holds the last match, so it is the only one just when count is 1.
    const Cue* only = nullptr;
    std::size_t count = 0;
    for (std::size_t i : on) {
        if (cues[i].style.top() != top)
            continue;
        only = &cues[i];
        ++count;
    }
    if (count == 0)
        return {};
    if (count == 1) {
        // Kept in the builder's own storage, so the view taken from it outlives this call.
        into.one = only->style.spans();
        return {only->text.view(), into.one.view()};
    }
    into.text.clear();
    into.spans.clear();
    for (std::size_t i : on) {
        const Cue& cue = cues[i];
        if (cue.style.top() != top)
            continue;
        if (!into.text.empty())
            into.text += '\n';
        // Taken after the newline, to shift the cue's spans: after "Hi" it is 3, and a span 0 to 4
        // becomes 3 to 7.
        const auto at = static_cast<std::uint32_t>(into.text.size());
        into.text += cue.text.view();
        for (const StyleSpan& s : cue.style.spans())
            into.spans.push_back({s.begin + at, s.end + at, s.style});
    }
    return {into.text, into.spans};
}

const ShownCues& ShownCuesBuilder::build(const std::vector<Cue>& cues,
                                         std::span<const std::size_t> on,
                                         const std::vector<Cue>& secondCues,
                                         std::span<const std::size_t> secondOn) {
    shown_.bottom = join(cues, on, false, bottom_);
    shown_.top = join(cues, on, true, top_);
    if (secondOn.size() == 1) {
        shown_.second = secondCues[secondOn[0]].text.view();
    } else {
        // With no second cue on, this leaves an empty text that replaces the previous one.
        second_.clear();
        for (std::size_t i : secondOn) {
            if (!second_.empty())
                second_ += '\n';
            second_ += secondCues[i].text.view();
        }
        shown_.second = second_;
    }
    return shown_;
}

} // namespace caplumina
