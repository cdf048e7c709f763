#pragma once
// Parsing a big SubRip or WebVTT file in pieces on a few threads. The file
// is cut just after empty lines; each piece is decoded and scanned on its
// own, into cues and a block of texts of its own, so the pages each thread
// writes are its own as well; the pieces' cues are then joined in file
// order. The cues are those of the whole text in one pass, byte for byte:
// an empty line ends a block wherever it stands, so the scan after one
// starts as afresh, and the cut is a line feed, a whole character in every
// encoding that is cut.

#include "subtitles/SRTParser.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace caplumina {

/// How a file is cut: pieces of at least `pieceBytes` (the last may be
/// shorter), at most `maxPieces` of them, parsed on up to `threads` threads.
struct PiecePlan {
    std::size_t pieceBytes = 0;
    std::size_t maxPieces = 1;
    unsigned threads = 1;
};

/// The plan for a file of `size` bytes: a piece per thread of loadThreads()
/// for a big file, one piece (no thread at all) below a few MiB.
PiecePlan piecePlanFor(std::size_t size);

/// Where `text` is cut: the first byte of each piece, the first 0, each
/// other the first one just after an empty line at least `pieceBytes`
/// after the one before (0 cuts after every empty line); no empty piece.
std::vector<std::size_t> pieceStarts(std::string_view text, std::size_t pieceBytes,
                                     std::size_t maxPieces);

/// SRTParser::parseBuffer with the file cut as `plan` says; ASS files, and
/// files that the plan leaves whole, in one piece.
ParseResult parseBufferWithPlan(ByteBuffer bytes, std::optional<SubtitleFormat> format,
                                const PiecePlan& plan, std::span<const std::string> languages = {});

/// The parse in pieces, or none (`bytes` then untouched) when the file is
/// not cut: ASS, or a single piece. UTF-16 and UTF-32 text, decoded whole,
/// is parsed as one piece.
std::optional<ParseResult> parseInPieces(ByteBuffer& bytes, std::optional<SubtitleFormat> format,
                                         const PiecePlan& plan,
                                         std::span<const std::string> languages = {});

} // namespace caplumina
