#include "subtitles/SRTParser.h"

#include "core/StatusLine.h"
#include "subtitles/AssParser.h"
#include "subtitles/CueTextWriter.h"
#include "subtitles/Decoding.h"
#include "subtitles/FileBytes.h"
#include "subtitles/LineFinder.h"
#include "subtitles/StyleMarks.h"
#include "subtitles/TextRules.h"
#include "subtitles/WebVttText.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace caplumina {

namespace {

// Groups hold one to three digits, always ASCII here.
int toInt(std::string_view digits) {
    int v = 0;
    for (char c : digits)
        v = v * 10 + (c - '0');
    return v;
}

bool allAscii(const rules::TimestampMatch& m) {
    for (std::string_view g : m.groups)
        for (char c : g)
            if (static_cast<unsigned char>(c) >= 0x80)
                return false;
    return true;
}

double seconds(const rules::TimestampMatch& m, std::size_t g) {
    return static_cast<double>(toInt(m.groups[g])) * 3600 +
           static_cast<double>(toInt(m.groups[g + 1])) * 60 +
           static_cast<double>(toInt(m.groups[g + 2])) +
           static_cast<double>(toInt(m.groups[g + 3])) / 1000;
}

// The shortest line that can hold a time range: "0:00:00,0-->0:00:00,0".
constexpr std::size_t kShortestTimestampLine = 21;

// One pass over the lines of the text. The grammar reads the text with its
// line ends normalised (CR LF and lone CR become LF); the lines here are the
// same, ended by a LF or a lone CR, a CR LF's CR left out. The grammar's steps (runs
// of white-space lines collapse to one empty line, the text splits into
// blocks at empty lines, blank lines drop, the first timestamp line starts
// the cue) come down to this: a line that lies between two line ends and
// holds only white space (ICU's \s) ends the block; every other line belongs
// to it. Blank lines that stay inside a block can only be the text's very
// first line (before any timestamp line) or its very last one (which the
// trimming removes), so a cue's text is the span after its timestamp line.
class BlockScanner {
public:
    BlockScanner(std::string_view text, std::vector<Cue>& out, CueTextWriter& texts, bool webvtt)
        : text_(text), lines_(text), out_(out), texts_(texts), webvtt_(webvtt) {}

    void run() {
        const std::size_t n = text_.size();
        std::size_t pos = 0;
        for (bool first = true;; first = false) {
            const std::size_t nl = lines_.next(pos);
            const bool hit = nl != std::string_view::npos;
            const std::size_t end = hit ? nl : n;
            // A CR LF pair: the line's text ends before the CR.
            const std::size_t textEnd =
                hit && end > pos && text_[end] == '\n' && text_[end - 1] == '\r' ? end - 1 : end;
            std::string_view line = text_.substr(pos, textEnd - pos);
            if (hit && !first && maybeSpaceLine(line) &&
                (line.empty() || rules::isRegexSpaceLine(line))) {
                finishBlock();
            } else {
                if (webvtt_ && !inBlock_) {
                    inBlock_ = true;
                    metadata_ = webvtt::isMetadataBlock(line);
                }
                if (!haveTimestamp_ && line.size() >= kShortestTimestampLine)
                    tryTimestamp(line, hit ? end + 1 : end);
                blockEnd_ = textEnd;
            }
            if (!hit)
                break;
            pos = end + 1;
        }
        finishBlock();
    }

    /// Whether the cues came in start order (as nearly every file has them).
    bool inStartOrder() const { return inOrder_; }

private:
    // Most lines start with a printable ASCII character and so hold more
    // than white space; only the others need the full test.
    static bool maybeSpaceLine(std::string_view line) {
        if (line.empty())
            return true;
        const auto c = static_cast<unsigned char>(line[0]);
        return c > ' ' ? c >= 0x80 : true;
    }

    void tryTimestamp(std::string_view line, std::size_t textBegin) {
        if (rules::canonicalTimestampSeconds(line, start_, end_)) {
            haveTimestamp_ = true;
            textBegin_ = textBegin;
            return;
        }
        auto m = rules::findTimestamp(line);
        // A first match whose groups hold other scripts' digits has no
        // ASCII value: that line is not a timestamp line.
        if (!m || !allAscii(*m))
            return;
        haveTimestamp_ = true;
        start_ = seconds(*m, 0);
        end_ = seconds(*m, 4);
        textBegin_ = textBegin;
    }

    void finishBlock() {
        inBlock_ = false;
        if (!haveTimestamp_)
            return;
        haveTimestamp_ = false;
        if (blockEnd_ <= textBegin_ || metadata_)
            return;
        std::string_view raw = text_.substr(textBegin_, blockEnd_ - textBegin_);
        if (lines_.hasCarriageReturn(textBegin_, blockEnd_)) {
            lineFeeds_.assign(raw);
            lineFeeds_.resize(rules::normalizeLineEnds(lineFeeds_.data(), lineFeeds_.size()));
            raw = lineFeeds_;
        }
        const std::string_view text = rules::trimSpaceAndNewlines(raw);
        // Tags go after trimming: "<i> </i>" leaves one space.
        std::string_view result = text;
        const bool markup = lines_.hasMarkup(textBegin_, blockEnd_);
        const bool html = markup && std::memchr(text.data(), '<', text.size()) != nullptr;
        const bool ass = markup && std::memchr(text.data(), '{', text.size()) != nullptr;
        if (html || ass)
            marks_.clear();
        if (html && ass) {
            stripped_.clear();
            result_.clear();
            htmlRemoved_.clear();
            assRemoved_.clear();
            rules::appendWithoutHtmlTags(text, stripped_, &htmlRemoved_);
            rules::appendWithoutAssTags(stripped_, result_, &assRemoved_);
            mergeMarks();
            result = result_;
        } else if (html || ass) {
            result_.clear();
            htmlRemoved_.clear();
            if (html)
                rules::appendWithoutHtmlTags(text, result_, &htmlRemoved_);
            else
                rules::appendWithoutAssTags(text, result_, &htmlRemoved_);
            for (const rules::RemovedMatch& r : htmlRemoved_)
                marks_.add(r.out, r.match);
            result = result_;
        }
        if (webvtt_ && markup && std::memchr(result.data(), '&', result.size())) {
            decoded_.clear();
            webvtt::appendDecodingReferences(result, decoded_, marks_.marks());
            result = decoded_;
        }
        if (result.empty())
            return;
        // The style first: its marks may view bytes that the copy overwrites.
        CueStyle style;
        if ((html || ass) && !marks_.empty())
            style = marks_.apply(result.size(), 0, false);
        // Noted as the cues come, rather than in a pass over the list after.
        if (!out_.empty() && start_ < out_.back().start)
            inOrder_ = false;
        out_.push_back(Cue{start_, end_, texts_.append(result), std::move(style)});
    }

    // The tags of both passes at their places in the final text: a place in
    // the first pass's output moves back by the braces the second removed
    // before it, or to where a brace block stood if it lies inside one.
    void mergeMarks() {
        std::size_t a = 0, shift = 0;
        std::size_t b = 0;
        for (const rules::RemovedMatch& h : htmlRemoved_) {
            std::size_t at = h.out;
            while (a < assRemoved_.size() &&
                   assRemoved_[a].in + assRemoved_[a].match.size() <= at) {
                for (; b <= a; ++b)
                    marks_.add(assRemoved_[b].out, assRemoved_[b].match);
                shift += assRemoved_[a].match.size();
                ++a;
            }
            if (a < assRemoved_.size() && assRemoved_[a].in < at)
                at = assRemoved_[a].out;
            else
                at -= shift;
            marks_.add(at, h.match);
        }
        for (; b < assRemoved_.size(); ++b)
            marks_.add(assRemoved_[b].out, assRemoved_[b].match);
    }

    std::string_view text_;
    LineFinder lines_;
    std::vector<Cue>& out_;
    CueTextWriter& texts_;
    bool webvtt_ = false;
    std::string lineFeeds_, stripped_, result_, decoded_; // reused between cues
    std::vector<rules::RemovedMatch> htmlRemoved_, assRemoved_;
    StyleMarks marks_;
    bool inBlock_ = false, metadata_ = false, inOrder_ = true;
    bool haveTimestamp_ = false;
    double start_ = 0, end_ = 0;
    std::size_t textBegin_ = 0, blockEnd_ = 0;
};

} // namespace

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

ParseResult SRTParser::parse(const std::string& path) {
    auto bytes = readFileBuffer(path);
    if (!bytes)
        return unexpected(ParseFailure{bytes.error()});
    return parseFile(std::move(bytes).value(), path);
}

ParseResult SRTParser::parseFile(ByteBuffer bytes, const std::string& path) {
    try {
        ParseResult parsed = parseBuffer(std::move(bytes), formatOfName(path));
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

ParseResult SRTParser::parseBytes(std::string bytes, std::optional<SubtitleFormat> format) {
    ByteBuffer buf = ByteBuffer::uninitialized(bytes.size());
    std::memcpy(buf.data.get(), bytes.data(), bytes.size());
    buf.size = bytes.size();
    return parseBuffer(std::move(buf), format);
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
    cues.reserve(text.size() / 64); // about one cue per 80 bytes in real files
    adviseHugePages(cues.data(), cues.capacity() * sizeof(Cue));
    BlockScanner scanner(text, cues, texts, format == SubtitleFormat::webvtt);
    scanner.run();
    texts.shrink();

    if (!scanner.inStartOrder())
        std::stable_sort(cues.begin(), cues.end(),
                         [](const Cue& a, const Cue& b) { return a.start < b.start; });
    return cues;
}

} // namespace

ParseResult SRTParser::parseBuffer(ByteBuffer bytes, std::optional<SubtitleFormat> format) {
    auto decoded = decodeSubtitleBytes(bytes.view());
    if (bytes.changed())
        return changedWhileRead();
    if (!decoded)
        return unexpected(ParseFailure{SRTParseError::unreadable});
    std::size_t skip = decoded->skip;
    if (decoded->converted) {
        bytes = std::move(*decoded->converted); // the file's bytes are done with
        skip = 0;
    }
    std::string_view text = bytes.view().substr(skip);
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
