// Loading a subtitle file with its saved timing, and saving that timing.

#include "core/Controller.h"
#include "core/StatusLine.h"
#include "platform/Defaults.h"
#include "subtitles/FileBytes.h"
#include "subtitles/PathRules.h"
#include "subtitles/SRTParser.h"
#include "subtitles/Sidecar.h"

#include <cstdio>

namespace caplumina {

namespace {

std::string restoredSuffix(double offset, double scale) {
    // Restored values may be as large as JSON numbers go (about 1.8e308, 309
    // digits before the point each): the buffer holds two of those.
    char buf[720];
    int n = std::snprintf(buf, sizeof buf, " (restored offset %+.2fs, rate %.4f)", offset, scale);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof buf)
        return "";
    return std::string(buf, static_cast<std::size_t>(n));
}

} // namespace

Controller::LoadResult Controller::loadSubtitle(const std::string& path, bool reportNoSubtitles) {
    ParseResult parsed = SRTParser::parse(path);
    if (!parsed) {
        // The previous file, cues, timing and folder all stay.
        showHint("Failed to load: " + localizedDescription(parsed.error()));
        return LoadResult::failed;
    }
    if (parsed->empty()) {
        // Random bytes, a web page saved as .srt, an empty file: replacing
        // working subtitles with nothing would be a failure reported as success.
        if (reportNoSubtitles)
            showHint("Failed to load: no subtitles found in " + lastPathComponent(path));
        return LoadResult::noSubtitles;
    }

    cues = std::move(parsed).value();
    starts.clear();
    starts.reserve(cues.size());
    for (const Cue& c : cues)
        starts.push_back(c.start);
    subPath = path;
    curText.reset();
    lastShownT.reset();
    offset = 0;
    scale = 1.0;
    defaults.setString("SubtitleFolder", path::deletingLastPathComponent(path));

    std::string suffix;
    if (auto bytes = readFileBuffer(sidecar::pathFor(path))) {
        if (auto timing = sidecar::readTiming(bytes->view())) {
            offset = timing->offset;
            scale = timing->scale;
            if (offset != 0 || scale != 1)
                suffix = restoredSuffix(offset, scale);
        }
    }

    showHint("Loaded " + lastPathComponent(path) + " \u00b7 " + std::to_string(cues.size()) +
             " cues" + suffix);
    return LoadResult::loaded;
}

void Controller::saveCalibration() {
    lastShownT.reset();
    if (!subPath)
        return;
    // Failures are silent: the timing stays in memory for the rest of the run,
    // and the old sidecar, if any, stays intact.
    if (auto bytes = sidecar::encodeTiming({offset, scale}))
        sidecar::replaceFileAtomically(sidecar::pathFor(*subPath), *bytes);
}

} // namespace caplumina
