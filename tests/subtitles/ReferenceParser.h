/*
 * Turns decoded UTF-8 text into cues sorted by start time. Parser::parse evens out line ends,
 * shrinks each run of blank lines to one separator and hands the blocks between separators to
 * block1, which adds at most one cue for each. The patterns and sets are made once in the
 * constructor and only read afterwards, as each search makes a matcher of its own. No style is
 * recorded, so withoutStyle strips it from other cues before a comparison.
 */
#pragma once
// The subtitle grammar written step by step with ICU's regular expressions
// and sets, slow and literal: the oracle for the parser's one-pass scanner
// (used by the tests and by the fuzz target).

#include "subtitles/Cue.h"
#include "subtitles/TextRules.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unicode/regex.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <vector>

namespace caplumina::reference {

/// The cues with their style left out: what the grammar defines.
inline std::vector<Cue> withoutStyle(std::vector<Cue> cues) {
    for (Cue& c : cues) {
        c.style = {};
    }
    return cues;
}

/// The white space of blank lines, and what cue texts are trimmed of, as ICU sets.
inline constexpr const char16_t* kBlankSet = u"[\\t\\p{Zs}]";
// Wider than the blank set: a line holding only U+2028 is not blank and is kept, yet a text made
// of nothing else is trimmed away.
inline constexpr const char16_t* kTrimSet = u"[\\t\\p{Zs}\\u000A-\\u000D\\u0085\\u2028\\u2029]";

inline std::unique_ptr<icu::RegexPattern> compilePattern(const char* p) {
    UParseError pe;
    UErrorCode err = U_ZERO_ERROR;
    return std::unique_ptr<icu::RegexPattern>(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(p), 0, pe, err));
}

inline std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

class Parser {
public:
    Parser()
        : timestamp_(compilePattern(rules::kTimestampPattern)),
          html_(compilePattern(rules::kHtmlTagPattern)),
          ass_(compilePattern(rules::kAssTagPattern)),
          blankRun_(compilePattern(rules::kBlankRunPattern)) {
        UErrorCode err = U_ZERO_ERROR;
        blank_.applyPattern(kBlankSet, err);
        trim_.applyPattern(kTrimSet, err);
    }

    std::vector<Cue> parse(const std::string& input) const {
        // Ill-formed UTF-8 turns into U+FFFD here and raises no error, so legacy encodings must be
        // converted before the call.
        icu::UnicodeString text = icu::UnicodeString::fromUTF8(input);
        // CR LF must go before lone CRs; the other way round, each CR LF would become two line
        // feeds and so an empty line.
        text.findAndReplace(u"\r\n", u"\n");
        text.findAndReplace(u"\r", u"\n");
        text = replaceAll(*blankRun_, text, u"\n\n");

        std::vector<Cue> cues;
        int32_t pos = 0;
        for (;;) {
            int32_t sep = text.indexOf(u"\n\n", pos);
            // The block is a read-only view into text, so text must not change while the blocks
            // are being read.
            icu::UnicodeString block =
                text.tempSubStringBetween(pos, sep < 0 ? text.length() : sep);
            block1(block, cues);
            if (sep < 0)
                break;
            pos = sep + 2;
        }
        // Only the start is compared and the sort is stable, so cues with equal starts keep their
        // order in the file.
        std::stable_sort(cues.begin(), cues.end(),
                         [](const Cue& a, const Cue& b) { return a.start < b.start; });
        return cues;
    }

private:
    // ICU gives "$" and the backslash a special meaning in the replacement; the calls here pass
    // only line feeds or nothing.
    static icu::UnicodeString replaceAll(const icu::RegexPattern& p, const icu::UnicodeString& s,
                                         const char16_t* with) {
        UErrorCode err = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> m(p.matcher(s, err));
        return m->replaceAll(icu::UnicodeString(with), err);
    }

    void block1(const icu::UnicodeString& block, std::vector<Cue>& cues) const {
        std::vector<icu::UnicodeString> lines;
        int32_t pos = 0;
        for (;;) {
            int32_t nl = block.indexOf(u'\n', pos);
            icu::UnicodeString line = block.tempSubStringBetween(pos, nl < 0 ? block.length() : nl);
            // A line is blank when the span of blank characters covers all of it, which holds for
            // the empty line too (0 of 0).
            if (blank_.span(line.getBuffer(), line.length(), USET_SPAN_CONTAINED) != line.length())
                lines.push_back(line);
            if (nl < 0)
                break;
            pos = nl + 1;
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            UErrorCode err = U_ZERO_ERROR;
            std::unique_ptr<icu::RegexMatcher> m(timestamp_->matcher(lines[i], err));
            // The pattern may match anywhere in the line, so a cue number before the times or
            // settings after them do no harm.
            if (!m->find(err))
                continue;
            // Four numbers for the start, then four for the end: hours, minutes, seconds,
            // fraction.
            int v[8];
            bool ascii = true;
            for (int g = 0; g < 8; ++g) {
                std::string digits = utf8(m->group(g + 1, err));
                v[g] = 0;
                for (char c : digits) {
                    if (c < '0' || c > '9')
                        ascii = false;
                    v[g] = v[g] * 10 + (c - '0');
                }
            }
            // Digits of other scripts match the pattern but don't count; the search goes on, as a
            // later line may hold the times.
            if (!ascii)
                continue;
            icu::UnicodeString joined;
            for (std::size_t k = i + 1; k < lines.size(); ++k) {
                if (k > i + 1)
                    joined.append(u'\n');
                joined.append(lines[k]);
            }
            // If all is trimmed, b is the full length and e is 0, so e > b fails and the text is
            // empty.
            int32_t b = trim_.span(joined, 0, USET_SPAN_CONTAINED);
            int32_t e = trim_.spanBack(joined.getBuffer(), joined.length(), USET_SPAN_CONTAINED);
            icu::UnicodeString t = e > b ? joined.tempSubStringBetween(b, e) : icu::UnicodeString();
            // The order matters: "{<i>}x" first becomes "{}x", then "x". Trimming is over by now,
            // so "<i> </i>" leaves one space.
            t = replaceAll(*html_, t, u"");
            t = replaceAll(*ass_, t, u"");
            if (t.isEmpty())
                return;
            // 00:75:99,000 gives 75 * 60 + 99 = 4599 s. The fraction counts milliseconds whatever
            // its length, so ",5" adds 0.005.
            auto secs = [&](int g) {
                return static_cast<double>(v[g]) * 3600 + static_cast<double>(v[g + 1]) * 60 +
                       static_cast<double>(v[g + 2]) + static_cast<double>(v[g + 3]) / 1000;
            };
            cues.push_back(Cue{secs(0), secs(4), utf8(t)});
            return;
        }
    }

    std::unique_ptr<icu::RegexPattern> timestamp_, html_, ass_, blankRun_;
    icu::UnicodeSet blank_, trim_;
};

} // namespace caplumina::reference
