#include "platform/qt/QtOwnFaces.h"

#include <QFontDatabase>
#include <QStringList>
#include <algorithm>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <utility>

namespace caplumina {

namespace {

/// The colour emoji family installed, if any: the first one known.
const QString& emojiFamily() {
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* name :
             {"Noto Color Emoji", "Apple Color Emoji", "Twemoji", "JoyPixels", "Segoe UI Emoji"})
            if (installed.contains(QString::fromLatin1(name)))
                return QString::fromLatin1(name);
        return QString();
    }();
    return family;
}

char32_t codePointAt(const QString& s, int i, int& units) {
    const QChar c = s.at(i);
    if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
        units = 2;
        return QChar::surrogateToUcs4(c, s.at(i + 1));
    }
    units = 1;
    return c.unicode();
}

bool has(char32_t c, UProperty p) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), p);
}

/// The emoji sequences of `s` (UTF-16 start and length), as Unicode's emoji
/// rules shape them: a character shown as emoji by default or asked to be
/// (U+FE0F), a flag's pair of regional indicators, a keycap, with their
/// skin tones, tags and ZWJ-joined parts. Qt 6.4 leaves them to whichever
/// face covers them first, often a plain symbol face; in that face a skin
/// tone or a family does not join its parts.
std::vector<std::pair<int, int>> emojiSequences(const QString& s) {
    std::vector<std::pair<int, int>> out;
    int i = 0;
    const int n = static_cast<int>(s.size());
    while (i < n) {
        int units = 0;
        const char32_t c = codePointAt(s, i, units);
        int next = i + units;
        int nu = 0;
        const char32_t after = next < n ? codePointAt(s, next, nu) : 0;
        const bool keycap = (c == '#' || c == '*' || (c >= '0' && c <= '9')) &&
                            (after == 0x20E3 || (after == 0xFE0F && next + nu < n &&
                                                 s.at(next + nu).unicode() == 0x20E3));
        const bool starts = keycap || has(c, UCHAR_REGIONAL_INDICATOR) ||
                            (has(c, UCHAR_EMOJI_PRESENTATION) && after != 0xFE0E) ||
                            (has(c, UCHAR_EXTENDED_PICTOGRAPHIC) &&
                             (after == 0xFE0F || has(after, UCHAR_EMOJI_MODIFIER)));
        if (!starts) {
            i = next;
            continue;
        }
        bool flagOpen = has(c, UCHAR_REGIONAL_INDICATOR);
        while (next < n) {
            const char32_t d = codePointAt(s, next, nu);
            if (d == 0xFE0F || d == 0x20E3 || has(d, UCHAR_EMOJI_MODIFIER) ||
                (d >= 0xE0020 && d <= 0xE007F) || (flagOpen && has(d, UCHAR_REGIONAL_INDICATOR))) {
                flagOpen = false;
                next += nu;
                continue;
            }
            if (d == 0x200D && next + 1 < n) {
                int pu = 0;
                const char32_t joined = codePointAt(s, next + 1, pu);
                if (has(joined, UCHAR_EXTENDED_PICTOGRAPHIC)) {
                    next += 1 + pu;
                    continue;
                }
            }
            break;
        }
        out.emplace_back(i, next - i);
        i = next;
    }
    return out;
}

/// `s` without the emoji selectors (U+FE0F) inside its emoji sequences,
/// which go to `sequences` as they lie in the result. The sequences are set
/// in the colour face already; Qt 6.4 would give the selector a face of its
/// own and so split the sequence, and a flag or a profession would not join.
QString withoutEmojiSelectors(const QString& s, std::vector<std::pair<int, int>>& sequences) {
    sequences.clear();
    QString out;
    out.reserve(s.size());
    int from = 0;
    for (const auto& [begin, length] : emojiSequences(s)) {
        out += QStringView(s).mid(from, begin - from);
        const int start = static_cast<int>(out.size());
        for (int k = begin; k < begin + length; ++k)
            if (s.at(k).unicode() != 0xFE0F)
                out += s.at(k);
        sequences.emplace_back(start, static_cast<int>(out.size()) - start);
        from = begin + length;
    }
    out += QStringView(s).mid(from);
    return out;
}

/// A face that sets marks on Latin, Greek and Cyrillic letters, the first
/// one installed. The CJK body faces carry those marks but cannot place two
/// on one letter: the second stands beside it.
const QString& markFamily() {
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* name : {"Noto Sans", "DejaVu Sans", "Liberation Sans"})
            if (installed.contains(QString::fromLatin1(name)))
                return QString::fromLatin1(name);
        return QString();
    }();
    return family;
}

/// Letters of Latin, Greek or Cyrillic that still carry combining marks
/// once composed (UTF-16 start and length), outside `skip` (sorted).
std::vector<std::pair<int, int>> markedLetters(const QString& s,
                                               const std::vector<std::pair<int, int>>& skip) {
    std::vector<std::pair<int, int>> out;
    const int n = static_cast<int>(s.size());
    std::size_t k = 0;
    for (int i = 0; i < n;) {
        while (k < skip.size() && skip[k].first + skip[k].second <= i)
            ++k;
        if (k < skip.size() && skip[k].first <= i) {
            i = skip[k].first + skip[k].second;
            continue;
        }
        int units = 0;
        const char32_t c = codePointAt(s, i, units);
        UErrorCode error = U_ZERO_ERROR;
        const UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &error);
        int end = i + units;
        if (script == USCRIPT_LATIN || script == USCRIPT_GREEK || script == USCRIPT_CYRILLIC) {
            int mu = 0;
            while (end < n &&
                   (U_GET_GC_MASK(static_cast<UChar32>(codePointAt(s, end, mu))) & U_GC_MN_MASK))
                end += mu;
        }
        if (end > i + units)
            out.emplace_back(i, end - i);
        i = end;
    }
    return out;
}

bool westernLetter(char32_t c) {
    UErrorCode error = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &error);
    return u_isalpha(static_cast<UChar32>(c)) &&
           (script == USCRIPT_LATIN || script == USCRIPT_GREEK || script == USCRIPT_CYRILLIC);
}

bool cjk(char32_t c) {
    UErrorCode error = U_ZERO_ERROR;
    switch (uscript_getScript(static_cast<UChar32>(c), &error)) {
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_HANGUL:
    case USCRIPT_BOPOMOFO:
        return true;
    default:
        // CJK symbols and punctuation, and the full-width forms.
        return (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF);
    }
}

/// Quotes, apostrophes, dashes and the ellipsis, which the CJK body faces set
/// full-width as Chinese and Japanese text wants them.
bool widePunctuation(char32_t c) {
    return (c >= 0x2018 && c <= 0x201F) || c == 0x2013 || c == 0x2014 || c == 0x2026;
}

/// The punctuation of Western text that the CJK body faces would set
/// full-width (a gap after "don’t"'s apostrophe): every such mark in a line
/// without CJK characters, and in a line with them an apostrophe between two
/// Western letters ("l’Opéra"); the rest of a CJK line keeps its face's
/// full-width marks.
std::vector<std::pair<int, int>> westernPunctuation(const QString& s) {
    std::vector<std::pair<int, int>> out;
    const int n = static_cast<int>(s.size());
    for (int lineStart = 0; lineStart < n;) {
        int lineEnd = static_cast<int>(s.indexOf(QChar(u'\n'), lineStart));
        if (lineEnd < 0)
            lineEnd = n;
        bool hasCjk = false;
        std::vector<std::pair<int, char32_t>> chars; // UTF-16 start, code point
        for (int i = lineStart, units = 0; i < lineEnd; i += units) {
            const char32_t c = codePointAt(s, i, units);
            hasCjk = hasCjk || cjk(c);
            chars.emplace_back(i, c);
        }
        for (std::size_t k = 0; k < chars.size(); ++k) {
            const char32_t c = chars[k].second;
            if (!widePunctuation(c))
                continue;
            const bool inWord = c == 0x2019 && k > 0 && k + 1 < chars.size() &&
                                westernLetter(chars[k - 1].second) &&
                                westernLetter(chars[k + 1].second);
            if (!hasCjk || inWord)
                out.emplace_back(chars[k].first, 1);
        }
        lineStart = lineEnd + 1;
    }
    return out;
}

} // namespace

QString withOwnFaces(const QString& text, std::vector<OwnFace>& faces) {
    faces.clear();
    const QString& emoji = emojiFamily();
    std::vector<std::pair<int, int>> sequences;
    const QString s = emoji.isEmpty() ? text : withoutEmojiSelectors(text, sequences);
    for (const auto& [begin, length] : sequences)
        faces.push_back({begin, length, emoji});
    if (!markFamily().isEmpty()) {
        for (const auto& [begin, length] : markedLetters(s, sequences))
            faces.push_back({begin, length, markFamily()});
        for (const auto& [begin, length] : westernPunctuation(s))
            faces.push_back({begin, length, markFamily()});
    }
    std::sort(faces.begin(), faces.end(),
              [](const OwnFace& a, const OwnFace& b) { return a.begin < b.begin; });
    return s;
}

} // namespace caplumina
