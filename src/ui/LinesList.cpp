/*
 * Builds the display rows for the list of lines, one for each cue of the first track and in its
 * order, so a row's index is also its cue's index.
 */
#include "ui/LinesList.h"

#include "core/StudyLines.h"
#include "subtitles/SRTParser.h"

#include <algorithm>
#include <cmath>

namespace caplumina {

namespace {

// One line of the list per cue: its own line breaks become " / ".
std::string oneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Going byte by byte is fine for UTF-8, where a line feed never occurs inside a longer
    // sequence.
    for (char ch : text) {
        if (ch == '\n')
            out += " / ";
        else
            out += ch;
    }
    return out;
}

} // namespace

std::vector<LineRow> lineRows(const std::vector<Cue>& cues, const std::vector<Cue>& secondCues,
                              const std::vector<double>& secondStarts, const TimeMapping& mapping) {
    std::vector<LineRow> rows;
    rows.reserve(cues.size());
    for (const Cue& cue : cues) {
        LineRow row;
        const double at = mapping.playerTime(cue.start);
        // A time that is not finite shows as 0, as does a negative one: -1.5 becomes 0.
        row.time = fmtTime(std::isfinite(at) ? std::max(at, 0.0) : 0.0);
        row.text = oneLine(cue.text.view());
        if (const Cue* second =
                secondLineBeside(cue, secondCues, secondStarts, mapping.secondOffset))
            row.second = oneLine(second->text.view());
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace caplumina
