/*
 * Turns ASS/SSA text into cues in a single pass over its lines. A section header decides how the
 * lines after it are read: Format lines set the column order, Style lines fill a table of styles,
 * and Dialogue lines become cues. Because a Dialogue line looks up its style and columns as it is
 * read, those must stand earlier in the text to take effect. The cues are sorted by start time
 * only once the pass is over.
 */
#include "subtitles/AssParser.h"

#include "subtitles/AsciiFields.h"
#include "subtitles/StyleMarks.h"
#include "subtitles/TextRules.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace caplumina {

namespace {

using ascii::lower;
using ascii::trimmed;

// "Name: value" with the name in any case; the value when `line` has that name.
std::optional<std::string_view> valueOf(std::string_view line, std::string_view name) {
    // `name` must be given in lower case, since only the line's side is lowered. The size test
    // comes first so that the colon's index is in range.
    if (line.size() <= name.size() || line[name.size()] != ':' ||
        lower(line.substr(0, name.size())) != name)
        return std::nullopt;
    return trimmed(line.substr(name.size() + 1));
}

// The first `count - 1` comma-separated fields, and the rest as the last one.
std::vector<std::string_view> fields(std::string_view s, std::size_t count) {
    std::vector<std::string_view> out;
    while (out.size() + 1 < count) {
        const std::size_t comma = s.find(',');
        if (comma == std::string_view::npos)
            break;
        out.push_back(trimmed(s.substr(0, comma)));
        s.remove_prefix(comma + 1);
    }
    // With count 3, "1, 2,a, b" gives "1", "2" and "a, b". A full last field keeps its outer
    // spaces; with too few commas the result is shorter than `count`, which dialogue() takes as a
    // malformed line.
    out.push_back(count > 0 && out.size() + 1 == count ? s : trimmed(s));
    return out;
}

// H:MM:SS.cc. The fraction counts hundredths whatever its length, as the
// reference renderer reads it: "1.5" is 1.05 s, "1.50" 1.5 s, "1.123" 2.23 s.
std::optional<double> assTime(std::string_view t) {
    // "0:01:02.50" fills the parts with 0, 1, 2 and 50, giving 62.5 s. A number stops at nine
    // digits, so a tenth is met where a separator or the end must be and the time is refused.
    double parts[4] = {0, 0, 0, 0};
    std::size_t p = 0, i = 0;
    for (; p < 4; ++p) {
        const std::size_t start = i;
        double v = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9' && i - start < 9)
            v = v * 10 + (t[i++] - '0');
        if (i == start)
            return std::nullopt;
        parts[p] = v;
        if (p == 3 || i == t.size())
            break;
        if (t[i] != (p < 2 ? ':' : '.'))
            return std::nullopt;
        ++i;
    }
    // `p` is the index of the last part read: hours, minutes and seconds are required, the
    // fraction is not. Anything left after the numbers refuses the time.
    if (p < 2 || i != t.size())
        return std::nullopt;
    return parts[0] * 3600 + parts[1] * 60 + parts[2] + parts[3] / 100;
}

struct StyleInfo {
    std::uint8_t bits = 0;
    bool top = false;
};

// Any value but "0" counts as on, which covers the -1 that ASS styles write for true.
bool flagOn(std::string_view v) {
    return !v.empty() && v != "0";
}

// Whether an override block starts or ends a drawing (\p1 ... \p0).
std::optional<bool> drawingIn(std::string_view block) {
    // Stays empty when the block has no such tag, so the caller keeps its state; the last tag
    // wins. The digit test keeps "\pos" from being taken for a drawing.
    std::optional<bool> drawing;
    for (std::size_t i = block.find("\\p"); i != std::string_view::npos;
         i = block.find("\\p", i + 2)) {
        const std::size_t d = i + 2;
        if (d < block.size() && block[d] >= '0' && block[d] <= '9')
            drawing = block[d] != '0';
    }
    return drawing;
}

class AssReader {
public:
    AssReader(std::string_view text, CueTextWriter& texts) : text_(text), texts_(texts) {}

    std::vector<Cue> run() {
        std::size_t pos = 0;
        // `<=` lets a last line without a line feed through the same path; at worst one empty line
        // is read, which does nothing.
        while (pos <= text_.size()) {
            std::size_t nl = text_.find('\n', pos);
            if (nl == std::string_view::npos)
                nl = text_.size();
            line(trimmed(text_.substr(pos, nl - pos)));
            pos = nl + 1;
        }
        texts_.shrink();
        // Stable, so cues that start together keep their file order.
        std::stable_sort(cues_.begin(), cues_.end(),
                         [](const Cue& a, const Cue& b) { return a.start < b.start; });
        return std::move(cues_);
    }

private:
    void line(std::string_view l) {
        // Every header replaces the section, known or not, so lines of sections not handled below
        // are skipped.
        if (!l.empty() && l.front() == '[') {
            section_ = lower(l);
            return;
        }
        const bool styles = section_ == "[v4+ styles]" || section_ == "[v4 styles]";
        if (styles || section_ == "[events]") {
            if (auto v = valueOf(l, "format")) {
                const auto names = splitAll(*v);
                (styles ? styleFormat_ : eventFormat_).clear();
                for (std::string_view n : names)
                    (styles ? styleFormat_ : eventFormat_).push_back(lower(n));
                return;
            }
        }
        if (styles) {
            if (auto v = valueOf(l, "style"))
                style(*v, section_ == "[v4 styles]");
        } else if (section_ == "[events]") {
            if (auto v = valueOf(l, "dialogue"))
                dialogue(*v);
        }
    }

    static std::vector<std::string_view> splitAll(std::string_view s) {
        std::vector<std::string_view> out;
        for (;;) {
            const std::size_t comma = s.find(',');
            out.push_back(trimmed(s.substr(0, comma)));
            if (comma == std::string_view::npos)
                return out;
            s.remove_prefix(comma + 1);
        }
    }

    static std::optional<std::size_t> indexOf(const std::vector<std::string>& format,
                                              std::string_view name) {
        for (std::size_t i = 0; i < format.size(); ++i)
            if (format[i] == name)
                return i;
        return std::nullopt;
    }

    // A column that the Format line lacks, or that this line is too short for, reads as empty:
    // flags are then off and the alignment is 2, bottom centre. A repeated style name replaces the
    // earlier entry.
    void style(std::string_view v, bool ssaNumbering) {
        const std::vector<std::string_view> f = splitAll(v);
        auto field = [&](std::string_view name) -> std::string_view {
            auto i = indexOf(styleFormat_, name);
            return i && *i < f.size() ? f[*i] : std::string_view{};
        };
        StyleInfo s;
        if (flagOn(field("bold")))
            s.bits |= kBold;
        if (flagOn(field("italic")))
            s.bits |= kItalic;
        if (flagOn(field("underline")))
            s.bits |= kUnderline;
        const std::string_view a = field("alignment");
        const int align = a.empty() ? 2 : std::atoi(std::string(a).c_str());
        // The two formats number alignments differently: 6 is at the top in SSA, but ASS follows
        // the numeric keypad, where 6 is the middle row and 7 to 9 the top.
        s.top = ssaNumbering ? align >= 5 && align <= 7 : align >= 7 && align <= 9;
        std::string_view name = field("name");
        if (!name.empty())
            styles_[std::string(name)] = s;
    }

    void dialogue(std::string_view v) {
        // Without a Format line, the order every ASS and SSA writer uses.
        static const std::vector<std::string> kDefault = {"layer",  "start",   "end",     "style",
                                                          "name",   "marginl", "marginr", "marginv",
                                                          "effect", "text"};
        const std::vector<std::string>& format = eventFormat_.empty() ? kDefault : eventFormat_;
        const auto textAt = indexOf(format, "text");
        const auto startAt = indexOf(format, "start"), endAt = indexOf(format, "end");
        // Text has to be the last column, because only the last field may hold commas of its own.
        if (!textAt || !startAt || !endAt || *textAt + 1 != format.size())
            return;
        const std::vector<std::string_view> f = fields(v, format.size());
        if (f.size() != format.size())
            return;
        const auto start = assTime(f[*startAt]), end = assTime(f[*endAt]);
        if (!start || !end)
            return;
        // An unknown style leaves this plain and at the bottom. A leading '*' is dropped before
        // the lookup, so "*Default" finds "Default".
        StyleInfo base;
        if (auto s = indexOf(format, "style")) {
            std::string name(f[*s]);
            if (!name.empty() && name.front() == '*')
                name.erase(0, 1);
            if (auto it = styles_.find(name); it != styles_.end())
                base = it->second;
        }
        marks_.clear();
        cueText_.clear();
        readText(f[*textAt], cueText_);
        // Trimmed as the other formats' texts are; marks move with the text.
        const std::string_view kept = rules::trimSpaceAndNewlines(cueText_);
        // `kept` is a view into cueText_, so the pointer difference is the number of bytes cut
        // from the front. For " Hi " that is 1 and the size 2: a mark at 0 stays at 0, one at 3
        // moves to 2, and one at 4 is held to 2.
        const std::size_t lead = static_cast<std::size_t>(kept.data() - cueText_.data());
        const std::size_t size = kept.size();
        for (RemovedMark& m : marks_.marks())
            m.at = std::min(m.at > lead ? m.at - lead : 0, size);
        // A line of only tags, drawings or white space makes no cue.
        if (kept.empty())
            return;
        CueStyle style = marks_.apply(size, base.bits, base.top);
        cues_.push_back(Cue{*start, *end, texts_.append(kept), std::move(style)});
    }

    // Marks are placed by byte offset in the output so far: "a{\i1}b\Nc" gives "ab", a line break
    // and "c", with the mark at 1. Blocks are noted even inside a drawing, since one of them ends
    // it. A '{' that is never closed stays as text.
    void readText(std::string_view t, std::string& out) {
        bool drawing = false;
        std::size_t i = 0;
        while (i < t.size()) {
            const char c = t[i];
            if (c == '{') {
                const std::size_t close = t.find('}', i);
                if (close != std::string_view::npos) {
                    const std::string_view block = t.substr(i, close + 1 - i);
                    marks_.add(out.size(), block);
                    if (auto d = drawingIn(block))
                        drawing = *d;
                    i = close + 1;
                    continue;
                }
            }
            if (c == '\\' && i + 1 < t.size() &&
                (t[i + 1] == 'N' || t[i + 1] == 'n' || t[i + 1] == 'h')) {
                // Inside a drawing the escape is still consumed, but adds nothing.
                if (!drawing)
                    out += t[i + 1] == 'h' ? "\u00A0" : "\n";
                i += 2;
                continue;
            }
            if (!drawing)
                out += c;
            ++i;
        }
    }

    std::string_view text_;
    std::string section_;
    // An empty eventFormat_ selects the default order in dialogue(). There is no such default for
    // styles: without a Format line no name is found and the style is not stored.
    std::vector<std::string> styleFormat_, eventFormat_;
    std::map<std::string, StyleInfo> styles_;
    StyleMarks marks_;
    std::string cueText_; // a cue's text as read, reused between cues
    CueTextWriter& texts_;
    std::vector<Cue> cues_;
};

} // namespace

std::vector<Cue> parseAss(std::string_view text, CueTextWriter& texts) {
    return AssReader(text, texts).run();
}

} // namespace caplumina
