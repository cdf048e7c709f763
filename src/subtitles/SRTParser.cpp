#include "subtitles/SRTParser.h"

#include "core/StatusLine.h"
#include "subtitles/AssParser.h"
#include "subtitles/BlockScanner.h"
#include "subtitles/CueTextWriter.h"
#include "subtitles/Decoding.h"
#include "subtitles/FileBytes.h"
#include "subtitles/PieceParse.h"
#include "subtitles/TextRules.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace caplumina {

std::optional<SubtitleFormat> formatOfName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    std::string ext(name.substr(dot + 1));
    for (char& c : ext)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (ext == "vtt")
        return SubtitleFormat::webvtt;
    if (ext == "ass" || ext == "ssa")
        return SubtitleFormat::ass;
    if (ext == "srt")
        return SubtitleFormat::subrip;
    return std::nullopt;
}

SubtitleFormat formatOfText(std::string_view text) {
    if (text.substr(0, 6) == "WEBVTT")
        return SubtitleFormat::webvtt;
    if (text.substr(0, 13) == "[Script Info]")
        return SubtitleFormat::ass;
    return SubtitleFormat::subrip;
}

ParseResult SRTParser::parse(const std::string& path, std::span<const std::string> languages) {
    auto bytes = readFileBuffer(path);
    if (!bytes)
        return unexpected(ParseFailure{bytes.error()});
    return parseFile(std::move(bytes).value(), path, languages);
}

ParseResult SRTParser::parseFile(ByteBuffer bytes, const std::string& path,
                                 std::span<const std::string> languages) {
    try {
        ParseResult parsed = parseBuffer(std::move(bytes), formatOfName(path), languages);
        using Refusal = FileReadError::Refusal;
        if (!parsed && parsed.error() == ParseFailure{FileReadError(Refusal::changedWhileRead, {})})
            return unexpected(
                ParseFailure{FileReadError(Refusal::changedWhileRead, lastPathComponent(path))});
        return parsed;
    } catch (const std::bad_alloc&) {
        // A file near the size limit can need more memory than there is.
        return unexpected(ParseFailure{FileReadError{ENOMEM}});
    }
}

ParseResult SRTParser::parseBytes(std::string bytes, std::optional<SubtitleFormat> format,
                                  std::span<const std::string> languages) {
    ByteBuffer buf = ByteBuffer::uninitialized(bytes.size());
    std::memcpy(buf.data.get(), bytes.data(), bytes.size());
    buf.size = bytes.size();
    return parseBuffer(std::move(buf), format, languages);
}

namespace {

// A mapped file cut short by another program while it was read read as zeros
// from the cut on: whatever came of it is not the file. It is checked each
// time the mapping is done with; SRTParser::parse names the file.
ParseResult changedWhileRead() {
    return unexpected(
        ParseFailure{FileReadError(FileReadError::Refusal::changedWhileRead, std::string())});
}

// The cues of UTF-8 text (line feeds only for ASS); their texts go to `texts`.
std::vector<Cue> parseLines(std::string_view text, SubtitleFormat format, CueTextWriter& texts) {
    if (format == SubtitleFormat::ass)
        return parseAss(text, texts);
    std::vector<Cue> cues;
    cues.reserve(text.size() / kBytesPerCueRoom);
    adviseHugePages(cues.data(), cues.capacity() * sizeof(Cue));
    CueSink sink(cues);
    const bool inStartOrder =
        scanCueBlocks(text, format == SubtitleFormat::webvtt, true, sink, texts);
    texts.shrink();

    if (!inStartOrder)
        std::stable_sort(cues.begin(), cues.end(),
                         [](const Cue& a, const Cue& b) { return a.start < b.start; });
    return cues;
}

// The file's bytes decoded and parsed in one pass.
ParseResult parseWhole(ByteBuffer bytes, std::optional<SubtitleFormat> format,
                       std::span<const std::string> languages) {
    auto decoded = decodeSubtitleBytes(bytes.view(), languages);
    if (bytes.changed())
        return changedWhileRead();
    if (!decoded)
        return unexpected(ParseFailure{SRTParseError::unreadable});
    std::size_t skip = decoded->skip, padding = decoded->padding;
    if (decoded->converted) {
        bytes = std::move(*decoded->converted); // the file's bytes are done with
        skip = padding = 0;
    }
    std::string_view text = bytes.view().substr(skip);
    text.remove_suffix(std::min(padding, text.size()));
    const SubtitleFormat f = format.value_or(formatOfText(text));
    if (f == SubtitleFormat::ass && std::memchr(text.data(), '\r', text.size())) {
        // The ASS reader takes line feeds only.
        if (!bytes.writable()) {
            ByteBuffer copy = ByteBuffer::uninitialized(text.size());
            std::memcpy(copy.data.get(), text.data(), text.size());
            copy.size = text.size();
            if (bytes.changed())
                return changedWhileRead();
            bytes = std::move(copy);
            skip = 0;
        }
        char* t = bytes.data.get() + skip;
        text = {t, rules::normalizeLineEnds(t, bytes.size - skip)};
    }
    if (bytes.writable()) {
        // The texts are compacted into the buffer from its start: each one
        // ends before its source does, so nothing still to be read is
        // overwritten, and the writer never needs to move the buffer.
        const std::size_t capacity = bytes.size;
        CueTextWriter texts(bytes.data.release(), capacity);
        return parseLines(text, f, texts);
    }
    // A mapped file is read where it lies; its texts go to a fresh block.
    CueTextWriter texts(ByteBuffer::uninitialized(text.size()).data.release(), text.size());
    std::vector<Cue> cues = parseLines(text, f, texts);
    if (bytes.changed())
        return changedWhileRead();
    return cues;
}

} // namespace

ParseResult parseBufferWithPlan(ByteBuffer bytes, std::optional<SubtitleFormat> format,
                                const PiecePlan& plan, std::span<const std::string> languages) {
    if (auto inPieces = parseInPieces(bytes, format, plan, languages))
        return std::move(*inPieces);
    return parseWhole(std::move(bytes), format, languages);
}

ParseResult SRTParser::parseBuffer(ByteBuffer bytes, std::optional<SubtitleFormat> format,
                                   std::span<const std::string> languages) {
    const PiecePlan plan = piecePlanFor(bytes.size);
    return parseBufferWithPlan(std::move(bytes), format, plan, languages);
}

std::vector<Cue> SRTParser::parseText(std::string text, SubtitleFormat format) {
    ByteBuffer buf = ByteBuffer::uninitialized(text.size());
    std::memcpy(buf.data.get(), text.data(), text.size());
    buf.size = text.size();
    text = {};
    if (format == SubtitleFormat::ass)
        buf.size = rules::normalizeLineEnds(buf.data.get(), buf.size);
    const std::string_view view = buf.view();
    CueTextWriter texts(buf.data.release(), view.size());
    return parseLines(view, format, texts);
}

std::string fmtTime(double seconds) {
    long long t = 0;
    if (seconds >= 9.2e18)
        t = 9'200'000'000'000'000'000LL; // beyond any media; keeps the arithmetic in range
    else if (seconds > 0)
        t = static_cast<long long>(seconds); // truncation toward zero
    char buf[48];
    if (t >= 3600)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", t / 3600, (t % 3600) / 60, t % 60);
    else
        std::snprintf(buf, sizeof buf, "%02lld:%02lld", t / 60, t % 60);
    return buf;
}

} // namespace caplumina
