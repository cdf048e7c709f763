#pragma once
// The subtitle parser: a SubRip (.srt) or WebVTT (.vtt) file, read by one
// grammar, or an ASS/SSA file (.ass, .ssa), into cues sorted by start time.
// WebVTT adds to the grammar what the format requires: NOTE, STYLE and
// REGION blocks never show, and character references are decoded after the
// tags are removed. Stateless; shows nothing.

#include "subtitles/Cue.h"
#include "subtitles/Expected.h"
#include "subtitles/FileBytes.h"
#include "subtitles/SRTParseError.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace caplumina {

enum class SubtitleFormat { subrip, webvtt, ass };

/// The file name extensions of subtitle files, lower case: what the open
/// dialog offers, drops accept and auto-pick looks for.
inline constexpr std::array<std::string_view, 4> kSubtitleExtensions = {"srt", "vtt", "ass", "ssa"};

/// The format a file name says (".vtt", ".ass", ".ssa", ".srt", any case); none for others.
std::optional<SubtitleFormat> formatOfName(std::string_view path);
/// The format of decoded text by how it begins ("WEBVTT", "[Script Info]"), else SubRip.
SubtitleFormat formatOfText(std::string_view text);

/// Cues in start order, or why there are none.
using ParseResult = Expected<std::vector<Cue>, ParseFailure>;

class SRTParser {
public:
    SRTParser() = delete;

    /// Reads the file at `path` whole and parses it in the format its name
    /// says, else the one its text begins with. Fails with the read's error
    /// (see readFileBuffer; running out of memory is ENOMEM), or with
    /// SRTParseError::unreadable when no encoding fits. The encodings of
    /// `languages` (ReadingLanguages.h) are favoured on close calls.
    static ParseResult parse(const std::string& path, std::span<const std::string> languages = {});

    /// Parses the bytes read from the file at `path` (see readFileBuffer), as
    /// `parse` does after reading them: a mapped file that changed while it
    /// was read fails with FileReadError::Refusal::changedWhileRead.
    static ParseResult parseFile(ByteBuffer bytes, const std::string& path,
                                 std::span<const std::string> languages = {});

    /// Parses a file's bytes, as `parse` does after reading them; without a
    /// format, the text's beginning decides.
    static ParseResult parseBytes(std::string bytes,
                                  std::optional<SubtitleFormat> format = std::nullopt,
                                  std::span<const std::string> languages = {});

    /// Parses a file's bytes held in a buffer (reused in place). A file of a
    /// few MiB or more is decoded and parsed in pieces on a few threads
    /// (PieceParse.h), which end before this returns.
    static ParseResult parseBuffer(ByteBuffer bytes,
                                   std::optional<SubtitleFormat> format = std::nullopt,
                                   std::span<const std::string> languages = {});

    /// Parses text already decoded to UTF-8 (no byte-order mark).
    static std::vector<Cue> parseText(std::string text,
                                      SubtitleFormat format = SubtitleFormat::subrip);
};

/// Seconds as "%02d:%02d" below one hour, "%d:%02d:%02d" from one hour.
/// Truncates toward zero; negative and NaN give "00:00", huge values saturate.
std::string fmtTime(double seconds);

} // namespace caplumina
