/*
 * Puts the status line together by appending its parts to one string in the order they are shown.
 * Title and paths are first cut down by the two helpers, and the parts for offsets and rate are
 * left out while neutral. No state is kept between calls.
 */
#include "core/StatusLine.h"

#include "core/NumberText.h"
#include "subtitles/SRTParser.h"

#include <cmath>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace caplumina {

std::string lastPathComponent(const std::string& path) {
    // Trailing slashes are skipped first: for "/a/b/" end is 3, the slash before it is at 2, and
    // one character from 3 gives "b".
    const std::size_t end = path.find_last_not_of('/');
    // Nothing but slashes, or nothing at all: "//" gives "/", an empty path stays empty.
    if (end == std::string::npos)
        return path.empty() ? std::string() : std::string("/");
    const std::size_t slash = path.rfind('/', end);
    const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(begin, end + 1 - begin);
}

std::string isolatedTitle(std::string_view title) {
    std::string kept;
    kept.reserve(title.size());
    bool rightToLeft = false;
    const char* p = title.data();
    const auto length = static_cast<int32_t>(title.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(p, i, length, c);
        // U8_NEXT moves i past the sequence and sets c negative when it is ill-formed; such bytes
        // skip the switch and are kept unchanged.
        if (c >= 0) {
            switch (u_charDirection(c)) {
            case U_LEFT_TO_RIGHT_EMBEDDING:
            case U_LEFT_TO_RIGHT_OVERRIDE:
            case U_RIGHT_TO_LEFT_EMBEDDING:
            case U_RIGHT_TO_LEFT_OVERRIDE:
            case U_POP_DIRECTIONAL_FORMAT:
            case U_LEFT_TO_RIGHT_ISOLATE:
            case U_RIGHT_TO_LEFT_ISOLATE:
            case U_FIRST_STRONG_ISOLATE:
            case U_POP_DIRECTIONAL_ISOLATE:
                rightToLeft = true; // whatever it meant to do, the rest stays apart
                // Continues the for loop, so the append below is skipped and the control is
                // dropped.
                continue;
            case U_RIGHT_TO_LEFT:
            case U_RIGHT_TO_LEFT_ARABIC:
            case U_ARABIC_NUMBER:
                rightToLeft = true;
                break;
            default:
                break;
            }
        }
        kept.append(p + start, static_cast<std::size_t>(i - start));
    }
    return rightToLeft ? "\u2068" + kept + "\u2069" : kept;
}

std::string statusLine(bool playing, const std::string& track, double position,
                       const std::optional<std::string>& subPath, double offset, double scale,
                       const std::optional<std::string>& secondPath, double secondOffset) {
    std::string s;
    s.reserve(96 + track.size());
    s += playing ? "\u21c4" : "\u23f8";
    s += ' ';
    s += isolatedTitle(track);
    s += "  ";
    s += fmtTime(position);
    s += " \u00b7 ";
    s += subPath ? lastPathComponent(*subPath) : std::string("no subtitle loaded (press O)");
    if (secondPath) {
        s += " + ";
        s += lastPathComponent(*secondPath);
    }
    if (offset != 0) {
        s += "  offset ";
        s += signedFixedText(offset, 1);
        s += 's';
    }
    // A tolerance, unlike the offsets' exact test, so rounding left in a computed scale does not
    // show as a rate.
    if (std::fabs(scale - 1) > 0.000001) {
        s += "  rate ";
        s += fixedText(scale, 4);
    }
    if (secondPath && secondOffset != 0) {
        s += "  second ";
        s += signedFixedText(secondOffset, 1);
        s += 's';
    }
    return s;
}

} // namespace caplumina
