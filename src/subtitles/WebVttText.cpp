/*
 * Recognises blocks that are not cues by their first word, and decodes character references while
 * copying cue text. Decoding shortens the text, so the copy loop also carries a sorted list of
 * marks along, rewriting each position from an input offset to an offset in the appended output.
 */
#include "subtitles/WebVttText.h"

#include <optional>

namespace caplumina::webvtt {

namespace {

// The word must end the line or be followed by a space or tab: "NOTE x" matches, "NOTEBOOK" does
// not. A line shorter than the word fails the comparison, so the index below stays in range.
bool startsBlock(std::string_view line, std::string_view word) {
    if (line.substr(0, word.size()) != word)
        return false;
    return line.size() == word.size() || line[word.size()] == ' ' || line[word.size()] == '\t';
}

// Expects a valid code point; referenced() replaces surrogates and values above U+10FFFF first.
// U+00E9 gives C3 A9.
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

// The character of the reference `name` (what lies between "&" and ";").
std::optional<char32_t> referenced(std::string_view name) {
    static constexpr std::pair<std::string_view, char32_t> kNamed[] = {
        {"amp", U'&'},   {"lt", U'<'},        {"gt", U'>'},       {"quot", U'"'},
        {"apos", U'\''}, {"nbsp", U'\u00A0'}, {"lrm", U'\u200E'}, {"rlm", U'\u200F'},
    };
    for (const auto& [n, c] : kNamed)
        if (name == n)
            return c;
    if (name.size() < 2 || name[0] != '#')
        return std::nullopt;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    // Eight digits at most keep the sum within 32 bits, even for FFFFFFFF in hexadecimal.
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
    return v;
}

} // namespace

bool isMetadataBlock(std::string_view line) {
    // Nearly every block starts with a digit (a time, a cue number).
    if (line.empty() || (line[0] != 'N' && line[0] != 'S' && line[0] != 'R'))
        return false;
    return startsBlock(line, "NOTE") || startsBlock(line, "STYLE") || startsBlock(line, "REGION");
}

void appendDecodingReferences(std::string_view text, std::string& out,
                              std::vector<RemovedMark>& marks) {
    // Marks count from the first appended byte, so whatever `out` already held is subtracted.
    const std::size_t base = out.size();
    std::size_t m = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t amp = text.find('&', i);
        const std::size_t upTo = amp == std::string_view::npos ? text.size() : amp;
        // A mark in plain text keeps its distance from the start of the run. In "a&amp;b" a mark
        // at 6, before the "b", becomes 6 - 6 + 2 = 2, since "a&" is already written.
        for (; m < marks.size() && marks[m].at <= upTo; ++m)
            marks[m].at = marks[m].at - i + (out.size() - base);
        out.append(text.substr(i, upTo - i));
        if (amp == std::string_view::npos) {
            i = text.size();
            break;
        }
        const std::size_t semi = text.find(';', amp + 1);
        std::optional<char32_t> c;
        // A span of 10 leaves at most nine characters for the name, so a distant semicolon is not
        // taken as the end of a reference.
        if (semi != std::string_view::npos && semi - amp <= 10)
            c = referenced(text.substr(amp + 1, semi - amp - 1));
        if (!c) {
            out += '&';
            // Only the "&" is consumed, so in "&x&amp;" the second "&" still gets its own try.
            i = amp + 1;
            continue;
        }
        // A mark inside the reference stands after the character it makes.
        appendUtf8(*c, out);
        for (; m < marks.size() && marks[m].at <= semi; ++m)
            marks[m].at = out.size() - base;
        i = semi + 1;
    }
    // Marks at the very end are still pending when the text is empty or ends in a reference.
    for (; m < marks.size(); ++m)
        marks[m].at = marks[m].at - i + (out.size() - base);
}

} // namespace caplumina::webvtt
