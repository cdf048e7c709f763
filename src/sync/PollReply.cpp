/*
 * Cuts a reply at its first two bars and reads the middle piece as a finite number; a missing bar
 * or a bad number rejects the whole reply, so no half-filled PollReply gets out.
 */
#include "sync/PollReply.h"

#include "core/CLocaleScope.h"
#include "sync/ScriptText.h"
#include "sync/TrackTitle.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace caplumina {

std::optional<double> parsePosition(std::string_view piece) {
    const CLocaleScope cLocale;
    if (!cLocale.active())
        return std::nullopt; // no C locale to read in: never guess at the decimal mark
    std::string text = trimWhitespace(piece);
    // "12,5" becomes "12.5"; "1,234.5" becomes "1.234.5", where strtod stops at the second point
    // and the end check refuses it.
    std::replace(text.begin(), text.end(), ',', '.');
    // strtod skips leading white space itself, so whatever the trim left in front must be refused
    // here.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())))
        return std::nullopt;
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    if (end != begin + text.size())
        return std::nullopt; // trailing characters, or a NUL inside
    // An infinite or undefined position would poison every later prediction.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<PollReply> parsePollReply(std::string_view out) {
    if (out.empty() || out.starts_with("err") || out == "off")
        return std::nullopt;
    const auto first = out.find('|');
    if (first == std::string_view::npos)
        return std::nullopt;
    const auto second = out.find('|', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    // In "true|12,5|A|B" the bars at 4 and 9 give the piece "12,5"; the name keeps "A|B".
    const auto position = parsePosition(out.substr(first + 1, second - first - 1));
    if (!position)
        return std::nullopt;
    PollReply reply;
    // Any other state, even an empty one, still yields a reply, as not playing.
    reply.playing = trimWhitespace(out.substr(0, first)) == "true";
    reply.position = *position;
    reply.name = boundedTitle(trimWhitespace(out.substr(second + 1)));
    return reply;
}

} // namespace caplumina
