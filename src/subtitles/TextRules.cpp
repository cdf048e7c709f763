#include "subtitles/TextRules.h"

#include "subtitles/Utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <unicode/uchar.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace caplumina::rules {

// No white space or space separator lies above U+3000, where CJK text lives;
// the shortcut keeps Chinese lines out of ICU's property lookups.
constexpr char32_t kLastSpace = 0x3000;

bool isRegexSpace(char32_t c) {
    if (c < 0x80)
        return c == ' ' || (c >= 0x09 && c <= 0x0D);
    if (c > kLastSpace)
        return false;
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
    if (c > kLastSpace)
        return false;
    return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isSpaceOrNewline(char32_t c) {
    if (c < 0x80)
        return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return c == 0x85 || c == 0x2028 || c == 0x2029 || isBlankSpace(c);
}

namespace {
// The controls the grammar reads as white space or line ends: they stay.
bool isControlSpace(unsigned char b) {
    return b == '\t' || b == '\n' || b == '\v' || b == '\f';
}
} // namespace

std::size_t dropControlCharacters(char* text, std::size_t n) {
    std::size_t w = 0;
    for (std::size_t r = 0; r < n; ++r) {
        const auto b = static_cast<unsigned char>(text[r]);
        if ((b < 0x20 && !isControlSpace(b)) || b == 0x7F)
            continue;
        if (b == 0xC2 && r + 1 < n) {
            const auto next = static_cast<unsigned char>(text[r + 1]);
            if (next <= 0x9F && next != 0x85) {
                ++r; // the second byte of a C1 control
                continue;
            }
        }
        text[w++] = text[r];
    }
    return w;
}

std::size_t normalizeLineEnds(char* text, std::size_t n) {
    const void* first = std::memchr(text, '\r', n);
    if (!first)
        return n;
    std::size_t r = static_cast<std::size_t>(static_cast<const char*>(first) - text);
    std::size_t w = r;
#if defined(__SSE2__)
    // Sixteen bytes at a time up to the next CR. Each block is loaded before
    // it is stored back at the write position, which lags the read position
    // by one byte per CR so far. A block without CR is consumed whole, so its
    // store overwrites only bytes already read; a block with one is consumed
    // up to its CR, and is stored whole only when the store ends before the
    // first byte not yet read (from the sixteenth CR on, always).
    const __m128i cr = _mm_set1_epi8('\r');
    while (n - r >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + r));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
        if (mask == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(text + w), v);
            r += 16;
            w += 16;
            continue;
        }
        const auto k = static_cast<std::size_t>(std::countr_zero(mask));
        if (w + 16 <= r + k + 1)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(text + w), v);
        else
            std::memmove(text + w, text + r, k);
        r += k + 1; // past the CR
        w += k;
        if (r < n && text[r] == '\n')
            continue; // the pair's line feed is copied next
        text[w++] = '\n';
    }
#endif
    while (r < n) {
        char c = text[r++];
        if (c == '\r') {
            if (r < n && text[r] == '\n')
                continue; // the pair's line feed is copied next
            c = '\n';
        }
        text[w++] = c;
    }
    return w;
}

bool isRegexSpaceLine(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size()) {
        if (!isRegexSpace(utf8::next(line, i)))
            return false;
    }
    return true;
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

// The form nearly every file writes, "HH:MM:SS,mmm --> HH:MM:SS,mmm" at the
// start of the line, either separator before the milliseconds. When it is
// there, the general scan would find exactly this match: nothing lies before
// it, and every greedy part takes what the fixed form has (two hour digits,
// three fraction digits, one space each side).
constexpr std::size_t kCanonicalLength = 29;

// The form tested as four overlapping 8-byte words (bytes 0-7, 8-15, 16-23
// and 21-28) rather than byte by byte: every byte is either a digit (high
// nibble 3, low nibble below 10) or the form's own character, and a fraction
// mark may be ',' or '.', which differ in one bit only.
constexpr char kCanonicalForm[] = "00:00:00.000 --> 00:00:00.000";
struct FormWord {
    std::uint64_t fold = 0, expect = 0, care = 0, digitLow = 0, six = 0, sixteen = 0;
};
constexpr FormWord formWord(std::size_t at) {
    FormWord w;
    for (std::size_t i = 0; i < 8; ++i) {
        const auto c =
            static_cast<std::uint64_t>(static_cast<unsigned char>(kCanonicalForm[at + i]));
        const int shift = static_cast<int>(8 * i);
        if (c == '0') {
            w.expect |= std::uint64_t{0x30} << shift;
            w.care |= std::uint64_t{0xF0} << shift;
            w.digitLow |= std::uint64_t{0x0F} << shift;
            w.six |= std::uint64_t{0x06} << shift;
            w.sixteen |= std::uint64_t{0x10} << shift;
        } else {
            if (c == '.')
                w.fold |= std::uint64_t{0x02} << shift;
            w.expect |= c << shift;
            w.care |= std::uint64_t{0xFF} << shift;
        }
    }
    return w;
}
constexpr std::size_t kFormWordAt[4] = {0, 8, 16, 21};
constexpr FormWord kFormWords[4] = {formWord(0), formWord(8), formWord(16), formWord(21)};

bool hasCanonicalTimestamp(std::string_view line) {
    if (line.size() < kCanonicalLength)
        return false;
    const char* l = line.data();
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t bad = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const FormWord& f = kFormWords[k];
            std::uint64_t w;
            std::memcpy(&w, l + kFormWordAt[k], 8);
            bad |= ((w | f.fold) ^ f.expect) & f.care;
            bad |= ((w & f.digitLow) + f.six) & f.sixteen; // a low nibble of 10 or more
        }
        return bad == 0;
    } else {
        auto d = [l](std::size_t i) { return static_cast<unsigned char>(l[i] - '0') < 10; };
        auto mark = [l](std::size_t i) { return l[i] == ',' || l[i] == '.'; };
        auto time = [&](std::size_t i) {
            return d(i) && d(i + 1) && l[i + 2] == ':' && d(i + 3) && d(i + 4) && l[i + 5] == ':' &&
                   d(i + 6) && d(i + 7) && mark(i + 8) && d(i + 9) && d(i + 10) && d(i + 11);
        };
        return time(0) && std::memcmp(l + 12, " --> ", 5) == 0 && time(17);
    }
}

} // namespace

bool canonicalTimestampSeconds(std::string_view line, double& start, double& end) {
    if (!hasCanonicalTimestamp(line))
        return false;
    const char* l = line.data();
    auto two = [l](std::size_t i) { return (l[i] - '0') * 10 + (l[i + 1] - '0'); };
    // The whole seconds are summed as integers: exact, as the sum of their
    // products in doubles is, so the value is the general scan's to the bit.
    auto value = [&](std::size_t i) {
        const int ms = (l[i + 9] - '0') * 100 + (l[i + 10] - '0') * 10 + (l[i + 11] - '0');
        const int whole = two(i) * 3600 + two(i + 3) * 60 + two(i + 6);
        return static_cast<double>(whole) + static_cast<double>(ms) / 1000;
    };
    start = value(0);
    end = value(17);
    return true;
}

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
    // Nearly every text starts and ends with a printable ASCII character.
    const auto plain = [](char c) {
        return static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) < 0x80;
    };
    if (!text.empty() && plain(text.front()) && plain(text.back()))
        return text;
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
                        std::string& out, std::vector<RemovedMatch>* removed) {
    const std::size_t base = out.size();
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
        if (removed)
            removed->push_back({o, out.size() - base, text.substr(o, c + 1 - o)});
        i = c + 1;
    }
    out.append(text.substr(i));
}

} // namespace

void appendWithoutHtmlTags(std::string_view text, std::string& out,
                           std::vector<RemovedMatch>* removed) {
    appendWithoutSpans(text, '<', '>', 1, out, removed);
}

void appendWithoutAssTags(std::string_view text, std::string& out,
                          std::vector<RemovedMatch>* removed) {
    appendWithoutSpans(text, '{', '}', 0, out, removed);
}

} // namespace caplumina::rules
