#include "subtitles/BlockScanner.h"

#include "subtitles/LineFinder.h"
#include "subtitles/StyleMarks.h"
#include "subtitles/TextRules.h"
#include "subtitles/WebVttText.h"

#include <cstring>
#include <utility>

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
    BlockScanner(std::string_view text, CueSink& out, CueTextWriter& texts, bool webvtt,
                 bool atTextStart)
        : text_(text), lines_(text), out_(out), texts_(texts), webvtt_(webvtt),
          atTextStart_(atTextStart) {}

    void run() {
        const std::size_t n = text_.size();
        std::size_t pos = 0;
        for (bool first = atTextStart_;; first = false) {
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
        if (!readTimestamp(line))
            return;
        haveTimestamp_ = true;
        textBegin_ = textBegin;
        top_ = webvtt_ && webvtt::placedAtTop(line);
    }

    bool readTimestamp(std::string_view line) {
        if (rules::canonicalTimestampSeconds(line, start_, end_))
            return true;
        auto m = rules::findTimestamp(line);
        // A first match whose groups hold other scripts' digits has no
        // ASCII value: that line is not a timestamp line.
        if (m && allAscii(*m)) {
            start_ = seconds(*m, 0);
            end_ = seconds(*m, 4);
            return true;
        }
        // WebVTT also writes times without hours ("01:02.000"), which the
        // shared rule does not read.
        return webvtt_ && webvtt::readTiming(line, start_, end_);
    }

    void finishBlock() {
        inBlock_ = false;
        if (!haveTimestamp_)
            return;
        haveTimestamp_ = false;
        if (blockEnd_ <= textBegin_ || metadata_)
            return;
        std::string_view raw = text_.substr(textBegin_, blockEnd_ - textBegin_);
        const bool cr = lines_.hasCarriageReturn(textBegin_, blockEnd_);
        const bool control = lines_.hasControl(textBegin_, blockEnd_);
        if (cr || control) {
            lineFeeds_.assign(raw);
            std::size_t size = lineFeeds_.size();
            if (cr)
                size = rules::normalizeLineEnds(lineFeeds_.data(), size);
            // A stray NUL or escape byte would be drawn as a box.
            if (control)
                size = rules::dropControlCharacters(lineFeeds_.data(), size);
            lineFeeds_.resize(size);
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
            style = marks_.apply(result.size(), 0, top_);
        else if (top_)
            style = CueStyle({}, true);
        // Noted as the cues come, rather than in a pass over the list after.
        if (anyCue_ && start_ < lastStart_)
            inOrder_ = false;
        anyCue_ = true;
        lastStart_ = start_;
        out_.push(Cue{start_, end_, texts_.append(result), std::move(style)});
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
    CueSink& out_;
    CueTextWriter& texts_;
    bool webvtt_ = false;
    bool atTextStart_ = true;                             // the first line is the text's first line
    std::string lineFeeds_, stripped_, result_, decoded_; // reused between cues
    std::vector<rules::RemovedMatch> htmlRemoved_, assRemoved_;
    StyleMarks marks_;
    bool inBlock_ = false, metadata_ = false, inOrder_ = true, anyCue_ = false;
    double lastStart_ = 0;
    bool haveTimestamp_ = false;
    bool top_ = false; // the timing line's settings place the cue at the top
    double start_ = 0, end_ = 0;
    std::size_t textBegin_ = 0, blockEnd_ = 0;
};

} // namespace

bool scanCueBlocks(std::string_view text, bool webvtt, bool atTextStart, CueSink& out,
                   CueTextWriter& texts) {
    BlockScanner scanner(text, out, texts, webvtt, atTextStart);
    scanner.run();
    return scanner.inStartOrder();
}

} // namespace caplumina
