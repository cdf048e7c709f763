#include "core/StatusLine.h"

#include "core/NumberText.h"
#include "subtitles/SRTParser.h"

#include <cmath>

namespace caplumina {

std::string lastPathComponent(const std::string& path) {
    const std::size_t end = path.find_last_not_of('/');
    if (end == std::string::npos)
        return path.empty() ? std::string() : std::string("/");
    const std::size_t slash = path.rfind('/', end);
    const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(begin, end + 1 - begin);
}

std::string statusLine(bool playing, const std::string& track, double position,
                       const std::optional<std::string>& subPath, double offset, double scale,
                       const std::optional<std::string>& secondPath, double secondOffset) {
    std::string s;
    s.reserve(96 + track.size());
    s += playing ? "\u21c4" : "\u23f8";
    s += ' ';
    s += track;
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
