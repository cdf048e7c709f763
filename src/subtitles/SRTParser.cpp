#include "subtitles/SRTParser.h"

#include "subtitles/Decoding.h"
#include "subtitles/FileBytes.h"
#include "subtitles/LineFinder.h"
#include "subtitles/TextRules.h"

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

// One pass over the lines of the normalised text. The grammar's steps (runs
// of white-space lines collapse to one empty line, the text splits into
// blocks at empty lines, blank lines drop, the first timestamp line starts
// the cue) come down to this: a line that lies between two line feeds and
// holds only white space (ICU's \s) ends the block; every other line belongs
// to it. Blank lines that stay inside a block can only be the text's very
// first line (before any timestamp line) or its very last one (which the
// trimming removes), so a cue's text is the span after its timestamp line.
class BlockScanner {
public:
    BlockScanner(std::string_view text, std::vector<Cue>& out) : text_(text), out_(out) {}

    void run() {
        const std::size_t n = text_.size();
        LineFinder lines(text_);
        std::size_t pos = 0;
        for (bool first = true;; first = false) {
            const std::size_t nl = lines.next(pos);
            const bool hit = nl != std::string_view::npos;
            const std::size_t end = hit ? nl : n;
            std::string_view line = text_.substr(pos, end - pos);
            if (hit && !first && maybeSpaceLine(line) && rules::isRegexSpaceLine(line)) {
                finishBlock();
            } else {
                if (!haveTimestamp_ && line.size() >= kShortestTimestampLine)
                    tryTimestamp(line, hit ? end + 1 : end);
                blockEnd_ = end;
            }
            if (!hit)
                break;
            pos = end + 1;
        }
        finishBlock();
    }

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
        if (!haveTimestamp_)
            return;
        haveTimestamp_ = false;
        if (blockEnd_ <= textBegin_)
            return;
        std::string_view text =
            rules::trimSpaceAndNewlines(text_.substr(textBegin_, blockEnd_ - textBegin_));
        // Tags go after trimming: "<i> </i>" leaves one space.
        std::string result;
        const bool html = text.find('<') != std::string_view::npos;
        const bool ass = text.find('{') != std::string_view::npos;
        if (html && ass) {
            stripped_.clear();
            rules::appendWithoutHtmlTags(text, stripped_);
            rules::appendWithoutAssTags(stripped_, result);
        } else if (html) {
            rules::appendWithoutHtmlTags(text, result);
        } else if (ass) {
            rules::appendWithoutAssTags(text, result);
        } else {
            result.assign(text);
        }
        if (!result.empty())
            out_.push_back(Cue{start_, end_, std::move(result)});
    }

    std::string_view text_;
    std::vector<Cue>& out_;
    std::string stripped_; // reused between cues
    bool haveTimestamp_ = false;
    double start_ = 0, end_ = 0;
    std::size_t textBegin_ = 0, blockEnd_ = 0;
};

} // namespace

ParseResult SRTParser::parse(const std::string& path) {
    auto bytes = readFileBuffer(path);
    if (!bytes)
        return unexpected(ParseFailure{bytes.error()});
    try {
        return parseBuffer(std::move(bytes).value());
    } catch (const std::bad_alloc&) {
        // A file near the size limit can need more memory than there is.
        return unexpected(ParseFailure{FileReadError{ENOMEM}});
    }
}

ParseResult SRTParser::parseBytes(std::string bytes) {
    ByteBuffer buf = ByteBuffer::uninitialized(bytes.size());
    std::memcpy(buf.data.get(), bytes.data(), bytes.size());
    buf.size = bytes.size();
    return parseBuffer(std::move(buf));
}

ParseResult SRTParser::parseBuffer(ByteBuffer bytes) {
    auto decoded = decodeSubtitleBytes(bytes.view());
    if (!decoded)
        return unexpected(ParseFailure{SRTParseError::unreadable});
    if (decoded->converted)
        return parseUtf8(decoded->converted->data.get(), decoded->converted->size);
    return parseUtf8(bytes.data.get() + decoded->skip, bytes.size - decoded->skip);
}

std::vector<Cue> SRTParser::parseText(std::string text) {
    return parseUtf8(text.data(), text.size());
}

std::vector<Cue> SRTParser::parseUtf8(char* text, std::size_t size) {
    size = rules::normalizeLineEnds(text, size);
    std::vector<Cue> cues;
    cues.reserve(size / 64); // about one cue per 80 bytes in real files
    adviseHugePages(cues.data(), cues.capacity() * sizeof(Cue));
    BlockScanner(std::string_view(text, size), cues).run();

    auto byStart = [](const Cue& a, const Cue& b) { return a.start < b.start; };
    if (!std::is_sorted(cues.begin(), cues.end(), byStart))
        std::stable_sort(cues.begin(), cues.end(), byStart);
    return cues;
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
