#include "ui/NameElision.h"

#include <vector>

namespace caplumina {

namespace {
constexpr std::string_view kSeparators = "._-/ ";
constexpr const char* kEllipsis = "\u2026";
} // namespace

std::optional<std::string> elidedAtSeparators(const std::string& text,
                                              const std::function<bool(const std::string&)>& fits) {
    if (fits(text))
        return text;
    // Word boundaries: the start, just after each separator, the end.
    std::vector<std::size_t> cuts{0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (kSeparators.find(text[i]) != std::string_view::npos)
            cuts.push_back(i + 1);
    cuts.push_back(text.size());

    // The first word, the longest end that fits beside it (a name's end
    // tells its episode, language and kind), then as much more of the start
    // as still fits.
    const auto joined = [&](std::size_t start, std::size_t end) {
        return text.substr(0, start) + kEllipsis + text.substr(end);
    };
    // A leading separator ("/" of a path) belongs to the first word.
    std::size_t firstWord = 1;
    while (firstWord < cuts.size() - 1 && cuts[firstWord] <= 1)
        ++firstWord;
    for (std::size_t minStart : {firstWord, std::size_t{0}}) {
        if (minStart >= cuts.size() - 1)
            continue;
        for (std::size_t b = std::max<std::size_t>(minStart, 1); b < cuts.size(); ++b) {
            if (!fits(joined(cuts[minStart], cuts[b])))
                continue;
            for (std::size_t a = b; a-- > minStart + 1;)
                if (fits(joined(cuts[a], cuts[b])))
                    return joined(cuts[a], cuts[b]);
            if (minStart == 0 && b == cuts.size() - 1)
                break; // the ellipsis alone
            return joined(cuts[minStart], cuts[b]);
        }
    }
    return std::nullopt;
}

} // namespace caplumina
