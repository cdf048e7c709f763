/*
 * Turns the marks taken out of a cue's text into style spans and a top-placement flag.
 * StyleMarks::apply() walks the marks in text order with one running style byte; applyTag() or
 * applyOverrides() returns the style after each mark, and a run ends wherever that byte changes.
 * Tags and override blocks work on the same byte, so an override can end what a tag began.
 */
#include "subtitles/StyleMarks.h"

#include <algorithm>
#include <optional>

namespace caplumina {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::uint8_t withBit(std::uint8_t style, std::uint8_t bit, bool on) {
    return on ? static_cast<std::uint8_t>(style | bit) : static_cast<std::uint8_t>(style & ~bit);
}

// <i>, </i>, <b>, <u> in either case, attributes or WebVTT classes
// (<i.foreign>) allowed; others carry no style.
std::uint8_t applyTag(std::string_view tag, std::uint8_t style) {
    std::size_t i = 1;
    const bool closing = i < tag.size() && tag[i] == '/';
    i += closing;
    if (i >= tag.size())
        return style;
    const char name = static_cast<char>(tag[i] | 0x20);
    // A tag cut off after its letter counts as closed. The test below keeps longer names out:
    // "<br>" has "r" here and is not bold.
    const char after = i + 1 < tag.size() ? tag[i + 1] : '>';
    if (after != '>' && after != ' ' && after != '\t' && after != '.')
        return style;
    const std::uint8_t bit = name == 'i'   ? kItalic
                             : name == 'b' ? kBold
                             : name == 'u' ? kUnderline
                                           : 0;
    // There is no nesting count: one closing tag clears the bit however many opened it, even if it
    // came from the base style.
    return bit ? withBit(style, bit, !closing) : style;
}

// The override tags of one {...} block that set italics, weight, underline
// and position; \blur, \bord, \iclip and the rest are skipped.
std::uint8_t applyOverrides(std::string_view block, std::uint8_t style, std::uint8_t base,
                            std::optional<bool>& top) {
    std::size_t i = block.find('\\');
    while (i != std::string_view::npos) {
        std::size_t k = i + 1;
        // The last tag stops one byte before the block's end, leaving out the closing brace:
        // "{\i1\an8}" gives "i1" and "an8".
        const std::size_t next = block.find('\\', k);
        const std::string_view tag =
            block.substr(k, (next == std::string_view::npos ? block.size() - 1 : next) - k);
        auto number = [&](std::size_t from) -> std::optional<int> {
            if (from >= tag.size() || !isDigit(tag[from]))
                return std::nullopt;
            int v = 0;
            // Stops once v reaches 100000, so a long run of digits cannot overflow int.
            for (std::size_t j = from; j < tag.size() && isDigit(tag[j]) && v < 100000; ++j)
                v = v * 10 + (tag[j] - '0');
            return v;
        };
        auto endsAfter = [&](std::size_t from) {
            std::size_t j = from;
            while (j < tag.size() && isDigit(tag[j]))
                ++j;
            return j == tag.size() || tag[j] == '}' || tag[j] == ' ';
        };
        if (!tag.empty()) {
            const char c = tag[0];
            if (tag.substr(0, 2) == "an" && endsAfter(2)) {
                // The first placement in the cue wins: after {\an8}, a later {\an2} changes
                // nothing.
                if (auto v = number(2); v && !top)
                    top = *v >= 7 && *v <= 9;
            } else if (c == 'a' && endsAfter(1)) {
                if (auto v = number(1); v && !top)
                    top = *v >= 5 && *v <= 7; // SSA's numbering: 5-7 along the top
            } else if ((c == 'i' || c == 'u') && endsAfter(1)) {
                const std::uint8_t bit = c == 'i' ? kItalic : kUnderline;
                auto v = number(1);
                style = v ? withBit(style, bit, *v != 0) : withBit(style, bit, base & bit);
            } else if (c == 'b' && endsAfter(1)) {
                auto v = number(1);
                style = v ? withBit(style, kBold, *v == 1 || *v >= 600)
                          : withBit(style, kBold, base & kBold);
            } else if (c == 'r') {
                style = base;
            }
        }
        i = next;
    }
    return style;
}

} // namespace

CueStyle StyleMarks::apply(std::size_t size, std::uint8_t baseStyle, bool baseTop) const {
    // A const call still rewrites this buffer, so two threads must not call apply() on one object
    // at once.
    std::vector<StyleSpan>& spans = spans_;
    spans.clear();
    std::optional<bool> placedTop;
    std::uint8_t style = baseStyle;
    std::size_t runStart = 0;
    auto close = [&](std::size_t end) {
        if (style == 0 || end <= runStart)
            return;
        // Joins runs of one style that touch: for "a<i>b</i><i>c" the spans 1-2 and 2-3 become one
        // span 1-3.
        if (!spans.empty() && spans.back().end == runStart && spans.back().style == style)
            spans.back().end = static_cast<std::uint32_t>(end);
        else
            spans.push_back(
                {static_cast<std::uint32_t>(runStart), static_cast<std::uint32_t>(end), style});
    };
    for (const RemovedMark& m : marks_) {
        const std::size_t at = std::min(m.at, size);
        const std::uint8_t next = m.mark.empty() ? style
                                  : m.mark[0] == '<'
                                      ? applyTag(m.mark, style)
                                      : applyOverrides(m.mark, style, baseStyle, placedTop);
        if (next == style)
            continue;
        // close() reads the old style and runStart, so it must run before both are replaced.
        close(at);
        runStart = at;
        style = next;
    }
    close(size);
    return CueStyle(spans, placedTop.value_or(baseTop));
}

} // namespace caplumina
