#pragma once
// The subtitle parser: a SubRip (.srt) or WebVTT (.vtt) file, read by one
// grammar, into cues sorted by start time. Stateless; shows nothing.

#include "subtitles/Cue.h"
#include "subtitles/Expected.h"
#include "subtitles/FileBytes.h"
#include "subtitles/SRTParseError.h"

#include <string>
#include <string_view>
#include <vector>

namespace caplumina {

/// Cues in start order, or why there are none.
using ParseResult = Expected<std::vector<Cue>, ParseFailure>;

class SRTParser {
public:
    SRTParser() = delete;

    /// Reads the file at `path` whole and parses it. Fails with the read's
    /// error (see readFileBuffer; running out of memory is ENOMEM), or with
    /// SRTParseError::unreadable when no encoding fits.
    static ParseResult parse(const std::string& path);

    /// Parses a file's bytes, as `parse` does after reading them.
    static ParseResult parseBytes(std::string bytes);

    /// Parses a file's bytes held in a buffer (reused in place).
    static ParseResult parseBuffer(ByteBuffer bytes);

    /// Parses text already decoded to UTF-8 (no byte-order mark).
    static std::vector<Cue> parseText(std::string text);

private:
    /// Parses UTF-8 text in place: line ends are normalised inside the buffer.
    static std::vector<Cue> parseUtf8(char* text, std::size_t size);
};

/// Seconds as "%02d:%02d" below one hour, "%d:%02d:%02d" from one hour.
/// Truncates toward zero; negative and NaN give "00:00", huge values saturate.
std::string fmtTime(double seconds);

} // namespace caplumina
