#pragma once
// Everything a load needs from the disk, gathered in one piece so that it can
// be done away from the main thread: the parsed cues with their start times,
// and the timing saved beside the file.

#include "subtitles/CueEnds.h"
#include "subtitles/ReadingLanguages.h"
#include "subtitles/SRTParser.h"
#include "subtitles/Sidecar.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace caplumina {

struct SubtitleRead {
    ParseResult parsed;
    std::vector<double> starts;            // the cues' start times, in cue order
    std::optional<sidecar::Timing> timing; // from a readable, well-formed sidecar
    CueEnds ends;                          // of the cues, for the cues on at a time
};

/// Reads and parses the file at `path` and, when that succeeds, its sidecar;
/// the encodings of `languages` are favoured on close calls.
SubtitleRead readSubtitle(const std::string& path, const ReadingLanguages& languages = {});
/// The same with the timing read from `timingPath` instead of the sidecar.
SubtitleRead readSubtitleWithTiming(const std::string& path, const std::string& timingPath,
                                    const ReadingLanguages& languages = {});

/// What a load calls to read a file; tests put slow or scripted readers in its place.
using SubtitleReader =
    std::function<SubtitleRead(const std::string& path, const ReadingLanguages& languages)>;

/// `reader(path, languages)`, with memory running out (a huge file's cues)
/// reported as the system's ENOMEM read error: a failed load rather than the
/// end of the program.
SubtitleRead readSubtitleGuarded(const SubtitleReader& reader, const std::string& path,
                                 const ReadingLanguages& languages = {});

} // namespace caplumina
