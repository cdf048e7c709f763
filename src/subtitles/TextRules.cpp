#include "subtitles/TextRules.h"

#include "subtitles/Utf8.h"

#include <unicode/uchar.h>

#include <cstring>

namespace caplumina::rules {

bool isRegexSpace(char32_t c) {
    if (c < 0x80)
        return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool isRegexDigit(char32_t c) {
    if (c < 0x80)
        return c >= '0' && c <= '9';
    return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

bool isBlankSpace(char32_t c) {
    if (c < 0x80)
        return c == ' ' || c == '\t';
    return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isSpaceOrNewline(char32_t c) {
    if (c < 0x80)
        return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return c == 0x85 || c == 0x2028 || c == 0x2029 || isBlankSpace(c);
}

void normalizeLineEnds(std::string& text) {
    std::size_t r = text.find('\r');
    if (r == std::string::npos)
        return;
    std::size_t w = r;
    const std::size_t n = text.size();
    while (r < n) {
        char c = text[r++];
        if (c == '\r') {
            if (r < n && text[r] == '\n')
                continue; // the pair's line feed is copied next
            c = '\n';
        }
        text[w++] = c;
    }
    text.resize(w);
}

void collapseBlankRuns(std::string& text) {
    const std::size_t n = text.size();
    std::string_view view(text);
    std::size_t r = 0, w = 0;
    auto copy = [&](std::size_t from, std::size_t to) {
        if (w != from)
            std::memmove(text.data() + w, text.data() + from, to - from);
        w += to - from;
    };
    while (r < n) {
        const void* hit = std::memchr(text.data() + r, '\n', n - r);
        if (!hit) {
            copy(r, n);
            break;
        }
        std::size_t nl = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        copy(r, nl);
        // \s* is greedy and gives back characters until a line feed follows it:
        // the match ends at the last line feed of the white-space run.
        std::size_t j = nl + 1, lastNl = std::string::npos;
        while (j < n) {
            std::size_t k = j;
            char32_t c = utf8::next(view, k);
            if (!isRegexSpace(c))
                break;
            if (c == '\n')
                lastNl = j;
            j = k;
        }
        if (lastNl != std::string::npos) {
            text[w++] = '\n';
            text[w++] = '\n';
            r = lastNl + 1;
        } else {
            text[w++] = '\n';
            r = nl + 1;
        }
    }
    text.resize(w);
}

namespace {

class TimestampScanner {
public:
    explicit TimestampScanner(std::string_view line) : s_(line) {}

    bool matchAt(std::size_t p, TimestampMatch& m) const {
        std::size_t i = p;
        if (!time(i, m, 0))
            return false;
        while (space(i)) {
        }
        if (s_.compare(i, 3, "-->") != 0)
            return false;
        i += 3;
        while (space(i)) {
        }
        if (!time(i, m, 4))
            return false;
        m.begin = p;
        m.end = i;
        return true;
    }

    // Advances `i` past one code point; true when it starts a digit.
    bool digitAt(std::size_t i, std::size_t& after) const {
        if (i >= s_.size())
            return false;
        auto b = static_cast<unsigned char>(s_[i]);
        if (b < 0x80) {
            after = i + 1;
            return b >= '0' && b <= '9';
        }
        std::size_t k = i;
        char32_t c = utf8::next(s_, k);
        after = k;
        return isRegexDigit(c);
    }

private:
    // H:MM:SS[,.]F with H one or two digits, F one to three, all greedy; a
    // shorter H never helps because a digit then stands where ':' must.
    bool time(std::size_t& i, TimestampMatch& m, std::size_t g) const {
        return digits(i, 1, 2, m.groups[g]) && literal(i, ':') &&
               digits(i, 2, 2, m.groups[g + 1]) && literal(i, ':') &&
               digits(i, 2, 2, m.groups[g + 2]) && fractionMark(i) &&
               digits(i, 1, 3, m.groups[g + 3]);
    }

    bool digits(std::size_t& i, int min, int max, std::string_view& group) const {
        std::size_t start = i, after = 0;
        int count = 0;
        while (count < max && digitAt(i, after)) {
            i = after;
            ++count;
        }
        group = s_.substr(start, i - start);
        return count >= min;
    }

    bool literal(std::size_t& i, char c) const {
        if (i < s_.size() && s_[i] == c) {
            ++i;
            return true;
        }
        return false;
    }

    bool fractionMark(std::size_t& i) const { return literal(i, ',') || literal(i, '.'); }

    bool space(std::size_t& i) const {
        if (i >= s_.size())
            return false;
        std::size_t k = i;
        if (!isRegexSpace(utf8::next(s_, k)))
            return false;
        i = k;
        return true;
    }

    std::string_view s_;
};

} // namespace

std::optional<TimestampMatch> findTimestamp(std::string_view line) {
    // Every match holds "-->"; most lines of a file do not.
    if (line.find("-->") == std::string_view::npos)
        return std::nullopt;
    TimestampScanner scan(line);
    TimestampMatch m;
    std::size_t p = 0, after = 0;
    while (p < line.size()) {
        if (scan.digitAt(p, after) && scan.matchAt(p, m))
            return m;
        p = after > p ? after : p + 1;
    }
    return std::nullopt;
}

std::string_view trimSpaceAndNewlines(std::string_view text) {
    std::size_t b = 0;
    while (b < text.size()) {
        std::size_t k = b;
        if (!isSpaceOrNewline(utf8::next(text, k)))
            break;
        b = k;
    }
    std::size_t e = text.size();
    while (e > b) {
        std::size_t k = e;
        if (!isSpaceOrNewline(utf8::previous(text, k)))
            break;
        e = k;
    }
    return text.substr(b, e - b);
}

bool isBlankLine(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size()) {
        if (!isBlankSpace(utf8::next(line, i)))
            return false;
    }
    return true;
}

namespace {

// Deletes every open..close span with at least `minInside` characters
// between the marks. Scanning on from each opening mark to the next closing
// one is what the backtracking engine does, but here each closing search
// runs once: when no closing mark is left, no later opening mark can match.
void appendWithoutSpans(std::string_view text, char open, char close, std::size_t minInside,
                        std::string& out) {
    std::size_t i = 0;
    for (;;) {
        std::size_t o = text.find(open, i);
        if (o == std::string_view::npos)
            break;
        std::size_t c = text.find(close, o + 1);
        if (c == std::string_view::npos)
            break;
        if (c - o - 1 < minInside) {
            out.append(text.substr(i, o + 1 - i));
            i = o + 1;
            continue;
        }
        out.append(text.substr(i, o - i));
        i = c + 1;
    }
    out.append(text.substr(i));
}

} // namespace

void appendWithoutHtmlTags(std::string_view text, std::string& out) {
    appendWithoutSpans(text, '<', '>', 1, out);
}

void appendWithoutAssTags(std::string_view text, std::string& out) {
    appendWithoutSpans(text, '{', '}', 0, out);
}

} // namespace caplumina::rules
