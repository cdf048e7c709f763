#include "subtitles/PieceParse.h"

#include "subtitles/BlockScanner.h"
#include "subtitles/CueTextWriter.h"
#include "subtitles/Decoding.h"
#include "subtitles/TaskCrew.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>

namespace caplumina {

namespace {

// Smaller files take a few milliseconds in one pass: threads would not pay.
constexpr std::size_t kPiecesFrom = std::size_t{2} << 20;
constexpr std::size_t kSmallestPiece = std::size_t{512} << 10;

// Whether the line that the line feed at `lf` ends is empty: a line feed,
// or a lone carriage return, just before it (a CR LF's CR is not the line's).
bool endsEmptyLine(std::string_view t, std::size_t lf) {
    if (lf >= 1 && t[lf - 1] == '\n')
        return true;
    return lf >= 2 && t[lf - 1] == '\r' && (t[lf - 2] == '\n' || t[lf - 2] == '\r');
}

ParseResult changedWhileRead() {
    return unexpected(
        ParseFailure{FileReadError(FileReadError::Refusal::changedWhileRead, std::string())});
}

// A piece of the decoded text, held in a buffer of its own when it was
// converted (its texts are then compacted into it), else viewing the file.
struct Piece {
    std::string_view text;
    ByteBuffer own;
};

// What the scan of a piece makes: its cues, in its part of the file's list
// and, when they are more than the part holds, in a list of its own.
struct PieceScan {
    std::optional<CueTextWriter> texts;
    std::vector<Cue> spill;
    std::size_t inRoom = 0;
    bool inStartOrder = true;
};

// The first bytes of the joined text, enough for formatOfText.
std::string textStart(const std::vector<Piece>& pieces) {
    constexpr std::size_t kEnough = 16;
    std::string start;
    for (const Piece& p : pieces) {
        start.append(p.text.substr(0, kEnough - start.size()));
        if (start.size() == kEnough)
            break;
    }
    return start;
}

} // namespace

PiecePlan piecePlanFor(std::size_t size) {
    const unsigned threads = loadThreads();
    if (size < kPiecesFrom || threads < 2)
        return {size, 1, 1};
    const std::size_t pieces = std::min<std::size_t>(threads, size / kSmallestPiece);
    return {size / pieces, pieces, threads};
}

std::vector<std::size_t> pieceStarts(std::string_view text, std::size_t pieceBytes,
                                     std::size_t maxPieces) {
    std::vector<std::size_t> starts{0};
    // The line feed of the next cut: a piece's own bytes end with it.
    const std::size_t ahead = std::max<std::size_t>(pieceBytes, 1) - 1;
    std::size_t from = ahead;
    while (starts.size() < maxPieces && from < text.size()) {
        const void* hit = std::memchr(text.data() + from, '\n', text.size() - from);
        if (!hit)
            break;
        const auto lf = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        if (lf + 1 < text.size() && endsEmptyLine(text, lf)) {
            starts.push_back(lf + 1);
            from = lf + 1 + ahead;
        } else {
            from = lf + 1;
        }
    }
    return starts;
}

std::optional<ParseResult> parseInPieces(ByteBuffer& bytes, std::optional<SubtitleFormat> format,
                                         const PiecePlan& plan,
                                         std::span<const std::string> languages) {
    if (format == SubtitleFormat::ass || plan.maxPieces < 2)
        return std::nullopt;
    const std::string_view raw = bytes.view();
    const std::vector<std::size_t> starts = pieceStarts(raw, plan.pieceBytes, plan.maxPieces);
    if (starts.size() < 2)
        return std::nullopt;
    TaskCrew crew(plan.threads);
    auto decoded = decodeSubtitlePieces(raw, starts, crew, languages);
    if (bytes.changed())
        return changedWhileRead();
    if (!decoded)
        return unexpected(ParseFailure{SRTParseError::unreadable});

    std::vector<Piece> pieces;
    if (decoded->converted.empty()) {
        pieces.resize(starts.size());
        for (std::size_t i = 0; i < starts.size(); ++i) {
            const std::size_t begin = i == 0 ? decoded->skip : starts[i];
            const std::size_t textEnd = raw.size() - decoded->padding;
            const std::size_t end =
                std::min(i + 1 < starts.size() ? starts[i + 1] : textEnd, textEnd);
            pieces[i].text = raw.substr(std::min(begin, end), end - std::min(begin, end));
        }
    } else {
        pieces.resize(decoded->converted.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            pieces[i].own = std::move(decoded->converted[i]);
            pieces[i].text = pieces[i].own.view();
        }
    }
    const SubtitleFormat f = format.value_or(formatOfText(textStart(pieces)));
    if (f == SubtitleFormat::ass)
        return std::nullopt; // read whole, as the ASS reader wants it
    if (!decoded->converted.empty())
        bytes = ByteBuffer(); // the file's bytes are done with

    // The file's list gets a part for each piece, by its size, made before
    // the scan (the system's work of clearing its pages shared by the
    // threads), so that no cue is copied from a list of the piece's own.
    std::vector<std::size_t> roomAt(pieces.size() + 1, 0);
    for (std::size_t i = 0; i < pieces.size(); ++i)
        roomAt[i + 1] = roomAt[i] + pieces[i].text.size() / kBytesPerCueRoom + 1;
    std::vector<Cue> cues;
    cues.reserve(roomAt.back());
    adviseHugePages(cues.data(), cues.capacity() * sizeof(Cue));
    // In slices of whole huge pages: two threads faulting in one would each
    // clear a page of 2 MiB and keep one of them.
    const auto listBegin = reinterpret_cast<std::uintptr_t>(cues.data());
    const std::uintptr_t listEnd = listBegin + cues.capacity() * sizeof(Cue);
    const std::uintptr_t firstSlice = listBegin / kHugePageBytes;
    crew.run((listEnd - 1) / kHugePageBytes - firstSlice + 1, [&](std::size_t k) {
        const std::uintptr_t from = std::max(listBegin, (firstSlice + k) * kHugePageBytes);
        const std::uintptr_t to = std::min(listEnd, (firstSlice + k + 1) * kHugePageBytes);
        prefaultForWriting(reinterpret_cast<void*>(from), to - from);
    });
    cues.resize(roomAt.back());

    // The texts' blocks are asked for here too: the system takes a lock of
    // the whole process to map memory, which would hold up the other
    // threads' first writes to their fresh pages.
    std::vector<PieceScan> scans(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        Piece& p = pieces[i];
        // A converted piece takes its own texts, as the whole text does (see
        // SRTParser::parseBuffer); a piece viewing the file writes fresh pages.
        char* block = p.own.data ? p.own.data.release()
                                 : ByteBuffer::uninitialized(p.text.size()).data.release();
        scans[i].texts.emplace(block, p.text.size());
    }
    const bool webvtt = f == SubtitleFormat::webvtt;
    crew.run(pieces.size(), [&](std::size_t i) {
        PieceScan& scan = scans[i];
        CueSink sink({cues.data() + roomAt[i], roomAt[i + 1] - roomAt[i]}, scan.spill);
        scan.inStartOrder = scanCueBlocks(pieces[i].text, webvtt, i == 0, sink, *scan.texts);
        scan.inRoom = sink.inRoom();
    });
    if (bytes.changed())
        return changedWhileRead();

    // The parts close up in file order; start order is checked across the
    // seams as within the pieces.
    bool spilled = false, inStartOrder = true, anyCue = false;
    double lastStart = 0;
    for (std::size_t i = 0; i < scans.size(); ++i) {
        PieceScan& scan = scans[i];
        scan.texts->shrink();
        scan.texts.reset();
        spilled = spilled || !scan.spill.empty();
        if (scan.inRoom == 0)
            continue;
        const Cue& first = cues[roomAt[i]];
        if (!scan.inStartOrder || (anyCue && first.start < lastStart))
            inStartOrder = false;
        anyCue = true;
        lastStart =
            scan.spill.empty() ? cues[roomAt[i] + scan.inRoom - 1].start : scan.spill.back().start;
    }
    if (!spilled) {
        std::size_t to = 0;
        for (std::size_t i = 0; i < scans.size(); ++i) {
            const auto from = cues.begin() + static_cast<std::ptrdiff_t>(roomAt[i]);
            if (to != roomAt[i])
                std::move(from, from + static_cast<std::ptrdiff_t>(scans[i].inRoom),
                          cues.begin() + static_cast<std::ptrdiff_t>(to));
            to += scans[i].inRoom;
        }
        cues.resize(to);
    } else {
        // A file with many more cues to a byte than usual: one more copy.
        std::size_t count = 0;
        for (const PieceScan& scan : scans)
            count += scan.inRoom + scan.spill.size();
        std::vector<Cue> joined;
        joined.reserve(count);
        for (std::size_t i = 0; i < scans.size(); ++i) {
            const auto from = cues.begin() + static_cast<std::ptrdiff_t>(roomAt[i]);
            joined.insert(
                joined.end(), std::make_move_iterator(from),
                std::make_move_iterator(from + static_cast<std::ptrdiff_t>(scans[i].inRoom)));
            joined.insert(joined.end(), std::make_move_iterator(scans[i].spill.begin()),
                          std::make_move_iterator(scans[i].spill.end()));
        }
        cues = std::move(joined);
    }
    if (!inStartOrder)
        std::stable_sort(cues.begin(), cues.end(),
                         [](const Cue& a, const Cue& b) { return a.start < b.start; });
    return ParseResult(std::move(cues));
}

} // namespace caplumina
