#include "subtitles/SubtitleRead.h"

#include "subtitles/FileBytes.h"

#include <cerrno>
#include <new>

namespace caplumina {

SubtitleRead readSubtitle(const std::string& path) {
    return readSubtitleWithTiming(path, sidecar::pathFor(path));
}

SubtitleRead readSubtitleWithTiming(const std::string& path, const std::string& timingPath) {
    SubtitleRead read{SRTParser::parse(path), {}, std::nullopt, {}};
    if (!read.parsed)
        return read;
    read.starts.reserve(read.parsed->size());
    for (const Cue& c : *read.parsed)
        read.starts.push_back(c.start);
    read.ends = CueEnds(*read.parsed);
    // A sidecar that is not a regular file, or is far too large, is ignored.
    if (auto bytes = readFileBuffer(timingPath, sidecar::kMaxBytes)) {
        read.timing = sidecar::readTiming(bytes->view());
        if (bytes->changed()) // what was read is not the file's
            read.timing.reset();
    }
    return read;
}

SubtitleRead readSubtitleGuarded(const SubtitleReader& reader, const std::string& path) {
    try {
        return reader(path);
    } catch (const std::bad_alloc&) {
        return {unexpected(ParseFailure{FileReadError{ENOMEM}}), {}, std::nullopt, {}};
    }
}

} // namespace caplumina
