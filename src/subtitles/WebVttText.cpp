/*
 * Reads timing lines and cue text by scanning bytes from left to right, keeping no state between
 * calls. The timing and placement readers share small helpers that move an index through the line,
 * so each step starts where the one before it stopped. Decoding copies cue text in runs between
 * ampersands, asks referenceAt what each ampersand begins, and shifts the caller's marks in the
 * same pass. Numeric references are computed, while named ones are looked up in a constant table.
 */
#include "subtitles/WebVttText.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

namespace caplumina::webvtt {

namespace {

bool startsBlock(std::string_view line, std::string_view word) {
    if (line.substr(0, word.size()) != word)
        return false;
    // The word must end here, so "NOTE" and "NOTE x" match but "NOTES" does not. The index is in
    // range because the line is longer than the word by now.
    return line.size() == word.size() || line[word.size()] == ' ' || line[word.size()] == '\t';
}

// Does not check `c` itself: numericValue has already replaced surrogates and values above
// U+10FFFF. U+00E9 takes the two-byte branch and gives C3 A9.
void appendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

struct NamedReference {
    std::string_view name; // with its ";", or without for a legacy one
    std::string_view text; // UTF-8
};

// Must stay sorted by the bytes of `name`, since namedReference finds entries by binary search.
constexpr NamedReference kNamedReferences[] = {
#include "subtitles/HtmlEntityTable.inc"
};

std::optional<std::string_view> namedReference(std::string_view name) {
    const auto it =
        std::lower_bound(std::begin(kNamedReferences), std::end(kNamedReferences), name,
                         [](const NamedReference& r, std::string_view n) { return r.name < n; });
    // The search gives the first name not less than the one asked for, which may be a different
    // name, hence the comparison.
    if (it == std::end(kNamedReferences) || it->name != name)
        return std::nullopt;
    return it->text;
}

bool isAsciiAlnum(char c) {
    // Setting bit 0x20 folds capitals onto small letters; bytes of multi-byte UTF-8 characters
    // fall outside both ranges.
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

// The longest name in the list, ";" included.
constexpr std::size_t kLongestName = 32;
// The longest legacy name ("middot", "frac12").
constexpr std::size_t kLongestLegacyName = 6;

/// A reference at the start of `after` (what follows a "&"): the text it
/// stands for and how many bytes of `after` it takes.
struct Reference {
    std::string text;
    std::size_t length = 0;
};

std::optional<char32_t> numericValue(std::string_view digits, bool hex) {
    // Eight digits at most keep `v` within 32 bits, as even FFFFFFFF fits. No value means that the
    // reference stays as written, unlike the U+FFFD given below for a number that names no
    // character.
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    char32_t v = 0;
    for (char d : digits) {
        int k = -1;
        if (d >= '0' && d <= '9')
            k = d - '0';
        else if (hex && (d | 0x20) >= 'a' && (d | 0x20) <= 'f')
            k = (d | 0x20) - 'a' + 10;
        if (k < 0)
            return std::nullopt;
        v = v * (hex ? 16 : 10) + static_cast<char32_t>(k);
    }
    if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return U'\uFFFD';
    // C1 controls stand for what Windows-1252 has there, as HTML reads them
    // (&#150; is an en dash); the five it leaves empty stay as they are.
    static constexpr char16_t kWindows1252[32] = {
        u'\u20AC', 0x81,      u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
        u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', 0x8D,      u'\u017D', 0x8F,
        0x90,      u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
        u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', 0x9D,      u'\u017E', u'\u0178'};
    if (v >= 0x80 && v <= 0x9F)
        return kWindows1252[v - 0x80];
    return v;
}

std::optional<Reference> referenceAt(std::string_view after) {
    if (!after.empty() && after[0] == '#') {
        const std::size_t semi = after.find(';');
        // For "#233;" `semi` is 4 and the digits are the three bytes before it. The lower bound
        // makes after[1] readable; the upper one leaves room for "x" and seven hexadecimal digits,
        // or eight decimal ones.
        if (semi == std::string_view::npos || semi > 9 || semi < 2)
            return std::nullopt;
        const bool hex = after[1] == 'x' || after[1] == 'X';
        const auto c = numericValue(after.substr(hex ? 2 : 1, semi - (hex ? 2 : 1)), hex);
        if (!c)
            return std::nullopt;
        Reference r;
        appendUtf8(*c, r.text);
        r.length = semi + 1;
        return r;
    }
    std::size_t run = 0;
    while (run < after.size() && run < kLongestName && isAsciiAlnum(after[run]))
        ++run;
    if (run == 0)
        return std::nullopt;
    // The full name with its ";" goes first, so that "&notin;" is not taken for the legacy "&not"
    // followed by "in;".
    if (run < after.size() && after[run] == ';')
        if (auto text = namedReference(after.substr(0, run + 1)))
            return Reference{std::string(*text), run + 1};
    // HTML reads the legacy names even without their ";", the longest first.
    for (std::size_t n = std::min(run, kLongestLegacyName); n >= 2; --n)
        if (auto text = namedReference(after.substr(0, n)))
            return Reference{std::string(*text), n};
    return std::nullopt;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A run of digits at `at` in `s`: its value, and `at` moved past it.
std::optional<double> digitsAt(std::string_view s, std::size_t& at, std::size_t least,
                               std::size_t most) {
    const std::size_t from = at;
    double v = 0;
    // Stops after `most` digits and leaves further ones to the caller, whose next check then meets
    // a digit where it wants a separator. `at` moves even when too few digits are found.
    while (at < s.size() && isDigit(s[at]) && at - from < most)
        v = v * 10 + (s[at++] - '0');
    if (at - from < least)
        return std::nullopt;
    return v;
}

// One timestamp at `at`: [hours:]mm:ss.ttt, the hours of any length.
std::optional<double> timestampAt(std::string_view s, std::size_t& at) {
    const auto first = digitsAt(s, at, 1, 10);
    if (!first || at >= s.size() || s[at] != ':')
        return std::nullopt;
    ++at;
    const auto second = digitsAt(s, at, 2, 2);
    if (!second || at >= s.size())
        return std::nullopt;
    // Whether a second colon follows decides what the first two numbers mean: "01:30.500" gives
    // 90.5 seconds, "1:02:03.250" gives 3723.25.
    double hours = 0, minutes = *first, seconds = *second;
    if (s[at] == ':') {
        ++at;
        const auto third = digitsAt(s, at, 2, 2);
        if (!third)
            return std::nullopt;
        hours = *first;
        minutes = *second;
        seconds = *third;
    }
    if (at >= s.size() || s[at] != '.')
        return std::nullopt;
    ++at;
    const auto millis = digitsAt(s, at, 3, 3);
    if (!millis)
        return std::nullopt;
    return hours * 3600 + minutes * 60 + seconds + *millis / 1000;
}

void skipBlanks(std::string_view s, std::size_t& at) {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t'))
        ++at;
}

// The cue settings: what follows the end timestamp.
std::string_view settingsOf(std::string_view line) {
    // The end timestamp is skipped as a run of non-blank bytes without being checked. A line
    // without an arrow has no settings.
    std::size_t at = line.find("-->");
    if (at == std::string_view::npos)
        return {};
    at += 3;
    skipBlanks(line, at);
    while (at < line.size() && line[at] != ' ' && line[at] != '\t')
        ++at;
    return line.substr(at);
}

} // namespace

bool readTiming(std::string_view line, double& start, double& end) {
    std::size_t at = 0;
    skipBlanks(line, at);
    const auto from = timestampAt(line, at);
    if (!from)
        return false;
    skipBlanks(line, at);
    if (line.substr(at, 3) != "-->")
        return false;
    at += 3;
    skipBlanks(line, at);
    const auto to = timestampAt(line, at);
    // Settings may follow the end timestamp only after a blank, so a fourth fraction digit makes
    // the whole line fail.
    if (!to || (at < line.size() && line[at] != ' ' && line[at] != '\t'))
        return false;
    // Written only once both timestamps are read; on failure the caller's values stay untouched.
    start = *from;
    end = *to;
    return true;
}

bool placedAtTop(std::string_view line) {
    std::string_view settings = settingsOf(line);
    // The first "line:" setting decides the answer and later ones are not looked at. Trailing
    // blanks yield an empty setting, which ends the loop.
    for (std::size_t at = 0; at < settings.size();) {
        skipBlanks(settings, at);
        std::size_t stop = at;
        while (stop < settings.size() && settings[stop] != ' ' && settings[stop] != '\t')
            ++stop;
        std::string_view setting = settings.substr(at, stop - at);
        at = stop;
        if (setting.substr(0, 5) != "line:")
            continue;
        std::string_view value = setting.substr(5);
        if (const std::size_t comma = value.find(','); comma != std::string_view::npos)
            value = value.substr(0, comma); // the line alignment after it moves the cue but little
        const bool negative = !value.empty() && value[0] == '-';
        std::size_t k = negative ? 1 : 0;
        const auto whole = digitsAt(value, k, 1, 10);
        if (!whole)
            return false;
        double number = *whole;
        // "12.5%" adds 5 * 0.1 to 12 and leaves `k` on the percent sign.
        if (k < value.size() && value[k] == '.') {
            ++k;
            double scale = 0.1;
            for (; k < value.size() && isDigit(value[k]); ++k, scale /= 10)
                number += (value[k] - '0') * scale;
        }
        if (k + 1 == value.size() && value[k] == '%')
            return !negative && number < 50;
        // Without a percent sign the number must be whole: "5.0" passes, "5.5" does not.
        if (k != value.size() || number != std::floor(number))
            return false; // not a setting WebVTT reads
        // `number` holds the size without the sign, so -10 arrives here as 10 and counts as the
        // top, while -1, the last line, does not.
        return negative ? number >= 10 : number <= 9;
    }
    return false;
}

bool isMetadataBlock(std::string_view line) {
    // Nearly every block starts with a digit (a time, a cue number).
    if (line.empty() || (line[0] != 'N' && line[0] != 'S' && line[0] != 'R'))
        return false;
    return startsBlock(line, "NOTE") || startsBlock(line, "STYLE") || startsBlock(line, "REGION");
}

void appendDecodingReferences(std::string_view text, std::string& out,
                              std::vector<RemovedMark>& marks) {
    // Marks come in as offsets into `text` and leave as offsets from here, so what `out` already
    // holds does not count.
    const std::size_t base = out.size();
    std::size_t m = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t amp = text.find('&', i);
        const std::size_t upTo = amp == std::string_view::npos ? text.size() : amp;
        // Runs before the append, while out.size() is still where this stretch will begin. `m`
        // only moves forward, which is why the marks must be sorted. In "a &amp; b" a mark on "b"
        // at 8 becomes 8 - 7 + 3 = 4. A mark on the ampersand itself stays before the decoded
        // text.
        for (; m < marks.size() && marks[m].at <= upTo; ++m)
            marks[m].at = marks[m].at - i + (out.size() - base);
        out.append(text.substr(i, upTo - i));
        if (amp == std::string_view::npos) {
            i = text.size();
            break;
        }
        const std::optional<Reference> ref = referenceAt(text.substr(amp + 1));
        if (!ref) {
            // Only the ampersand is passed over, so in "&&amp;" the second one is still decoded.
            out += '&';
            i = amp + 1;
            continue;
        }
        // A mark inside the reference stands after the text it makes.
        const std::size_t last = amp + ref->length; // the reference's last byte
        out += ref->text;
        for (; m < marks.size() && marks[m].at <= last; ++m)
            marks[m].at = out.size() - base;
        // Decoded text is not scanned again: "&amp;lt;" becomes "&lt;" and stays so.
        i = last + 1;
    }
    // Reaches marks at the end of a text that is empty or closes with a reference, which the loop
    // leaves unmoved.
    for (; m < marks.size(); ++m)
        marks[m].at = marks[m].at - i + (out.size() - base);
}

} // namespace caplumina::webvtt
