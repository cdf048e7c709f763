/*
 * Loads a subtitle file and the timing kept beside it as one result. The cues are parsed first,
 * then start times and CueEnds are derived from them, and the timing is read last; a failed parse
 * returns early, with the failure in parsed and the timing file not read.
 */
#include "subtitles/SubtitleRead.h"

#include "subtitles/FileBytes.h"

#include <cerrno>
#include <new>

namespace caplumina {

SubtitleRead readSubtitle(const std::string& path, const ReadingLanguages& languages) {
    return readSubtitleWithTiming(path, sidecar::pathFor(path), languages);
}

SubtitleRead readSubtitleWithTiming(const std::string& path, const std::string& timingPath,
                                    const ReadingLanguages& languages) {
    SubtitleRead read{SRTParser::parse(path, languages), {}, std::nullopt, {}};
    if (!read.parsed)
        return read;
    read.starts.reserve(read.parsed->size());
    for (const Cue& c : *read.parsed)
        read.starts.push_back(c.start);
    read.ends = CueEnds(*read.parsed);
    // A sidecar that is not a regular file, or is far too large, is ignored.
    if (auto bytes = readFileBuffer(timingPath, sidecar::kMaxBytes)) {
        read.timing = sidecar::readTiming(bytes->view());
        // Only the timing is dropped; the cues stay and the load still succeeds.
        if (bytes->changed()) // what was read is not the file's
            read.timing.reset();
    }
    return read;
}

SubtitleRead readSubtitleGuarded(const SubtitleReader& reader, const std::string& path,
                                 const ReadingLanguages& languages) {
    try {
        return reader(path, languages);
    } catch (const std::bad_alloc&) {
        // Only std::bad_alloc becomes a failed read; other exceptions from the reader pass through
        // to the caller.
        return {unexpected(ParseFailure{FileReadError{ENOMEM}}), {}, std::nullopt, {}};
    }
}

} // namespace caplumina
