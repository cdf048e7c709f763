#include "subtitles/TextJudge.h"

#include "subtitles/CommonCharacters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <vector>

namespace caplumina {

namespace {

// Points per character. A character no real text of any language holds
// outweighs any amount of plausible text around it.
constexpr double kImpossible = -20; // C1 controls, private use, unassigned
constexpr double kRareSymbol = -3;  // "¤", "¦", "¹": what wrong readings are full of
constexpr double kScriptInsideWord = -4;
constexpr double kUpperAfterLower = -2;
constexpr double kLatinWordWithoutAscii = -2; // per letter of a word of three or more

bool isCjk(Writing w) {
    return w == Writing::chinese || w == Writing::japanese || w == Writing::korean;
}

// Letter frequencies of Russian, per mille.
constexpr std::array<double, 32> kRussianPerMille = {
    80.1, 15.9, 45.4, 17.0,  29.8, 84.5, 9.4,  16.5, 73.5, 12.1, 34.9,
    44.0, 32.1, 67.0, 109.7, 28.1, 47.3, 54.7, 62.6, 26.2, 2.6,  9.7,
    4.8,  14.4, 7.3,  3.6,   0.4,  19.0, 17.4, 3.2,  6.4,  20.1}; // а..я

double cyrillicLetter(char32_t lower) {
    double perMille = 0;
    if (lower >= 0x430 && lower <= 0x44F)
        perMille = kRussianPerMille[lower - 0x430];
    else if (lower == 0x451) // ё
        perMille = 1.0;
    else
        return 1.0; // the letters of Ukrainian, Belarusian, Serbian, Macedonian
    constexpr double kUniform = 1000.0 / 33;
    return 1.0 + std::clamp(std::log2(perMille / kUniform), -3.0, 2.0);
}

bool isCyrillicVowel(char32_t lower) {
    switch (lower) {
    case U'а':
    case U'е':
    case U'ё':
    case U'и':
    case U'о':
    case U'у':
    case U'ы':
    case U'э':
    case U'ю':
    case U'я':
    case U'і':
    case U'ї':
    case U'є':
        return true;
    default:
        return false;
    }
}

// The signs and "ы" never start a word, the signs never follow a vowel,
// and "й" follows only vowels.
double cyrillicPlacement(char32_t lower, char32_t prevLower, bool wordStart) {
    const bool sign = lower == U'ъ' || lower == U'ь';
    if ((sign || lower == U'ы') && wordStart)
        return -3;
    if (sign && isCyrillicVowel(prevLower))
        return -3;
    if (lower == U'й' && !wordStart && !isCyrillicVowel(prevLower))
        return -3;
    return 0;
}

// Letter frequencies of Greek, per mille, α..ω (ς and σ apart).
constexpr std::array<double, 25> kGreekPerMille = {
    120, 7, 17, 18, 82, 4, 53, 12, 89, 40, 28, 35, 66, 5, 98, 42, 44, 30, 45, 80, 45, 9, 12, 2, 18};

double greekLetter(char32_t lower) {
    double perMille = 0.5; // letters with diaeresis
    switch (lower) {
    case 0x3AC:
        lower = 0x3B1;
        break; // ά
    case 0x3AD:
        lower = 0x3B5;
        break; // έ
    case 0x3AE:
        lower = 0x3B7;
        break; // ή
    case 0x3AF:
        lower = 0x3B9;
        break; // ί
    case 0x3CC:
        lower = 0x3BF;
        break; // ό
    case 0x3CD:
        lower = 0x3C5;
        break; // ύ
    case 0x3CE:
        lower = 0x3C9;
        break; // ώ
    default:
        break;
    }
    if (lower >= 0x3B1 && lower <= 0x3C9)
        perMille = kGreekPerMille[lower - 0x3B1];
    constexpr double kUniform = 1000.0 / 25;
    return 1.0 + std::clamp(std::log2(perMille / kUniform), -3.0, 2.0);
}

// Letter frequencies of Hebrew, per mille, א..ת (final forms apart).
constexpr std::array<double, 27> kHebrewPerMille = {63,  48, 12, 28, 87, 105, 9,  23, 13,
                                                    110, 5,  20, 74, 25, 34,  12, 29, 13,
                                                    33,  2,  15, 2,  7,  21,  53, 45, 54};

// Letter frequencies of Arabic, per mille, ء..ي (none for the unused codes).
constexpr std::array<double, 42> kArabicPerMille = {
    5, 2, 20, 1,  6, 3, 125, 42, 28, 43, 8, 12, 17, 7,  24,  10, 45, 5,  20, 8, 6,
    4, 6, 1,  32, 3, 0, 0,   0,  0,  0,  0, 25, 22, 25, 109, 63, 59, 43, 60, 9, 85};

double byFrequency(double perMille, double letters) {
    return 1.0 + std::clamp(std::log2(perMille / (1000.0 / letters)), -3.0, 2.0);
}

double hebrewLetter(char32_t c) {
    if (c >= 0x5D0 && c <= 0x5EA)
        return byFrequency(kHebrewPerMille[c - 0x5D0], 22);
    return 1.0;
}

double arabicLetter(char32_t c) {
    if (c >= 0x621 && c <= 0x64A && c != 0x640) {
        const double perMille = kArabicPerMille[c - 0x621];
        return perMille > 0 ? byFrequency(perMille, 36) : -2.0;
    }
    return 1.0; // Persian and Urdu letters
}

// Thai writes a vowel every few consonants; two letters are obsolete.
double thaiLetter(char32_t c, int& consonantsInRow) {
    if (c == 0xE03 || c == 0xE05)
        return kRareSymbol;
    if (c >= 0xE01 && c <= 0xE2E)
        return ++consonantsInRow > 3 ? -1.0 : 1.0;
    consonantsInRow = 0;
    return 1.0;
}

// Final sigma and the final Hebrew letters only end words.
bool isFinalForm(char32_t c) {
    return c == 0x3C2 || c == 0x5DA || c == 0x5DD || c == 0x5DF || c == 0x5E3 || c == 0x5E5;
}

double hanPoints(char32_t c, Writing w) {
    using cjk::Commonness;
    Commonness level = Commonness::rare;
    if (w == Writing::chinese)
        level = cjk::chineseHan(c);
    else if (w == Writing::japanese)
        level = cjk::japaneseKanji(c);
    else if (w == Writing::korean)
        return -1; // Korean dialogue is written in Hangul
    else
        return -2;
    switch (level) {
    case Commonness::frequent:
        return 3;
    case Commonness::everyday:
        return 1;
    case Commonness::rare:
        return -2;
    }
    return 0;
}

// Symbols a subtitle writes freely: nothing gained, nothing lost.
bool isCommonSymbol(char32_t c) {
    switch (c) {
    case 0xA0:
    case 0xA1:
    case 0xA3:
    case 0xA9:
    case 0xAB:
    case 0xAE:
    case 0xB0:
    case 0xB7:
    case 0xBB:
    case 0xBF:
    case 0x20AC:
    case 0x2122:
    case 0x266A:
    case 0x266B:
    case 0x2022:
        return true;
    default:
        return (c >= 0x2010 && c <= 0x2027) || (c >= 0x200B && c <= 0x200F) ||
               (c >= 0x2030 && c <= 0x203A && c != 0x2030);
    }
}

enum class LetterGroup { none, latin, greek, cyrillic, hebrew, arabic, thai, cjk, other };

LetterGroup groupOf(UScriptCode s) {
    switch (s) {
    case USCRIPT_LATIN:
        return LetterGroup::latin;
    case USCRIPT_GREEK:
        return LetterGroup::greek;
    case USCRIPT_CYRILLIC:
        return LetterGroup::cyrillic;
    case USCRIPT_HEBREW:
        return LetterGroup::hebrew;
    case USCRIPT_ARABIC:
        return LetterGroup::arabic;
    case USCRIPT_THAI:
        return LetterGroup::thai;
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_HANGUL:
        return LetterGroup::cjk;
    default:
        return LetterGroup::other;
    }
}

LetterGroup nativeGroup(Writing w) {
    switch (w) {
    case Writing::latin:
    case Writing::vietnamese:
        return LetterGroup::latin;
    case Writing::greek:
        return LetterGroup::greek;
    case Writing::cyrillic:
        return LetterGroup::cyrillic;
    case Writing::hebrew:
        return LetterGroup::hebrew;
    case Writing::arabic:
        return LetterGroup::arabic;
    case Writing::thai:
        return LetterGroup::thai;
    default:
        return LetterGroup::cjk;
    }
}

// Counts of the non-ASCII Latin letters, scored against the alphabets at the end.
class LatinLetters {
public:
    void add(char32_t lower) {
        if (lower < 0x80)
            return; // "İ" lowers to ASCII "i"
        for (auto& [c, n] : counts_)
            if (c == lower) {
                ++n;
                return;
            }
        counts_.emplace_back(lower, 1);
    }

    // The best fit among the languages: each letter of its alphabet earns a
    // point, each letter it does not use costs two.
    double score(std::string_view alphabets, Writing w, std::string_view readers) const {
        if (counts_.empty())
            return 0;
        if (w != Writing::latin && w != Writing::vietnamese) {
            double n = 0;
            for (const auto& [c, k] : counts_)
                n += k;
            return -n;
        }
        // A close call between the user's language and another goes to the user's.
        constexpr double kReadersAlphabet = 2;
        double best = readers.empty() ? -1e300 : fit(readers) + kReadersAlphabet;
        std::size_t pos = 0;
        for (;;) {
            const std::size_t bar = alphabets.find('|', pos);
            best = std::max(best, fit(alphabets.substr(pos, bar - pos)));
            if (bar == std::string_view::npos)
                break;
            pos = bar + 1;
        }
        return best;
    }

private:
    double fit(std::string_view alphabet) const {
        double s = 0;
        for (const auto& [c, k] : counts_)
            s += k * weight(alphabet, c);
        return s;
    }

    // Alphabets list their letters most frequent first: the first four earn
    // most, which tells a language's everyday letters from another's rare ones.
    static double weight(std::string_view alphabet, char32_t c) {
        const std::size_t at = find(alphabet, c);
        if (at == std::string_view::npos)
            return -2.0;
        std::size_t rank = 0;
        for (std::size_t i = 0; i < at; ++i)
            rank += (static_cast<unsigned char>(alphabet[i]) & 0xC0) != 0x80;
        return rank < 4 ? 1.5 : rank < 8 ? 1.0 : 0.5;
    }

    static std::size_t find(std::string_view utf8, char32_t c) {
        char buf[4];
        std::size_t n = 0;
        if (c < 0x800) {
            buf[0] = static_cast<char>(0xC0 | (c >> 6));
            buf[1] = static_cast<char>(0x80 | (c & 0x3F));
            n = 2;
        } else {
            buf[0] = static_cast<char>(0xE0 | (c >> 12));
            buf[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            buf[2] = static_cast<char>(0x80 | (c & 0x3F));
            n = 3;
        }
        return utf8.find(std::string_view(buf, n));
    }

    std::vector<std::pair<char32_t, int>> counts_;
};

// Reads a text one character at a time and scores it as `profile` says:
// one method per kind of character, the word being read as state.
class TextReader {
public:
    explicit TextReader(const WritingProfile& profile)
        : profile_(profile), w_(profile.writing), native_(nativeGroup(w_)) {}

    void read(char32_t c) {
        const bool afterMark = prevMark_;
        prevMark_ = false;
        if (c < 0x80)
            return ascii(c);
        // The bulk of CJK text, without the property lookups.
        if (c >= 0x4E00 && c <= 0x9FFF && isCjk(w_))
            return commonHan(c);
        const auto type = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(c)));
        if ((c >= 0x80 && c <= 0x9F) || type == U_PRIVATE_USE_CHAR || type == U_UNASSIGNED ||
            type == U_SURROGATE || c == 0xFFFD)
            return impossible();
        if (type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK ||
            type == U_ENCLOSING_MARK)
            return mark(afterMark);
        const bool isLetter = u_isalpha(static_cast<UChar32>(c)) && type != U_MODIFIER_LETTER &&
                              c != 0xAA && c != 0xBA;
        if (!isLetter)
            return symbol(c, type);
        letter(c);
    }

    double score() {
        endWord();
        // A letter or two of another alphabet among Latin words is how an
        // accented Latin letter looks when misread, not how such text is written.
        if (nativeLetters_ > 0 && nativeLetters_ <= 2 && asciiLetters_ >= 10)
            score_ += 3.0 * kUpperAfterLower * nativeLetters_;
        // Chinese text writes Latin words beside its own, but a file whose only
        // CJK characters touch Latin letters is Latin text with accents misread.
        if (cjkLetters_ <= 3)
            score_ += kRareSymbol * cjkBesideAscii_;
        return score_ + latin_.score(profile_.alphabets, w_, profile_.readersAlphabet);
    }

private:
    void ascii(char32_t c) {
        const bool isLetter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
        if (!isLetter) {
            endWord();
            prevLetterOrMark_ = false;
            return;
        }
        if (prevGroup_ != LetterGroup::none && prevGroup_ != LetterGroup::latin &&
            prevGroup_ != LetterGroup::cjk)
            score_ += kScriptInsideWord;
        if (prevGroup_ == LetterGroup::cjk) {
            ++cjkBesideAscii_;
            // One CJK character inside a Latin word is a misread accent.
            if (asciiBeforeCjkRun_ && cjkRun_ == 1)
                score_ += kScriptInsideWord;
        }
        prevGroup_ = LetterGroup::latin;
        prevAscii_ = true;
        prevLower_ = c >= 'a';
        wordHasAsciiLetter_ = true;
        ++asciiLetters_;
        wordStart_ = false;
        prevLetterOrMark_ = true;
    }

    void commonHan(char32_t c) {
        if (prevGroup_ != LetterGroup::none && prevGroup_ != LetterGroup::cjk && !prevAscii_)
            score_ += kScriptInsideWord;
        enterCjk();
        score_ += hanPoints(c, w_);
        prevGroup_ = LetterGroup::cjk;
        prevLetter_ = c;
        prevAscii_ = prevLower_ = false;
        wordStart_ = false;
        prevLetterOrMark_ = true;
    }

    void impossible() {
        score_ += kImpossible;
        endWord();
        prevLetterOrMark_ = false;
    }

    // Vowel signs, points and tone marks sit on letters, never alone; on
    // Thai consonants they are as telling as the letters.
    void mark(bool afterMark) {
        if (!prevLetterOrMark_)
            score_ += kRareSymbol;
        else if (w_ == Writing::thai && prevGroup_ == LetterGroup::thai && !afterMark)
            score_ += 1;
        thaiConsonants_ = 0;
        prevMark_ = true;
    }

    void symbol(char32_t c, UCharCategory type) {
        endWord();
        prevLetterOrMark_ = false;
        if (isCommonSymbol(c))
            return;
        if (c >= 0x3000 && c <= 0x303F) // CJK punctuation
            score_ += isCjk(w_) ? 1 : -2;
        else if (c >= 0xFF01 && c <= 0xFF60) // full-width forms
            score_ += isCjk(w_) ? 1 : -2;
        else if (c >= 0x2500 && c <= 0x259F) // box drawing, blocks
            score_ += -5;
        else if (c >= 0x1F000 && c <= 0x1FAFF) // emoji
            score_ += 0;
        else if (c <= 0xFF || type == U_MODIFIER_LETTER || type == U_MODIFIER_SYMBOL ||
                 (c >= 0x2000 && c <= 0x206F))
            score_ += kRareSymbol;
        else
            score_ += -1;
    }

    void letter(char32_t c) {
        UErrorCode err = U_ZERO_ERROR;
        const auto ch = static_cast<UChar32>(c);
        const UScriptCode script = uscript_getScript(ch, &err);
        const LetterGroup group = groupOf(script);
        const bool lower = u_isULowercase(ch);
        const bool upper = u_isUUppercase(ch);

        if (prevGroup_ != LetterGroup::none && prevGroup_ != group &&
            !(prevAscii_ && group == LetterGroup::cjk) &&
            !(prevGroup_ == LetterGroup::cjk && group == LetterGroup::latin))
            score_ += kScriptInsideWord;
        if (prevGroup_ != LetterGroup::none && isFinalForm(prevLetter_))
            score_ += kRareSymbol;
        if (upper && prevGroup_ != LetterGroup::none && prevLower_)
            score_ += kUpperAfterLower;
        else if (upper && !wordStart_)
            score_ += -0.3; // readings that invert case turn text upper case

        if (group == native_ && group != LetterGroup::latin && group != LetterGroup::cjk)
            ++nativeLetters_;
        if (group == LetterGroup::latin) {
            // "İ" lowers to an ASCII "i" and a dot: it keeps its own place.
            latin_.add(c == 0x130 ? c : static_cast<char32_t>(u_tolower(ch)));
            ++nonAsciiLatinRun_;
        } else if (group == LetterGroup::cjk) {
            cjkLetter(c, script);
        } else if (group != native_) {
            score_ += -1;
        } else {
            score_ += nativeLetter(c, group);
        }

        prevGroup_ = group;
        prevLetter_ = c;
        prevAscii_ = false;
        prevLower_ = lower;
        wordStart_ = false;
        prevLetterOrMark_ = true;
    }

    void cjkLetter(char32_t c, UScriptCode script) {
        enterCjk();
        if (script == USCRIPT_HAN) {
            score_ += hanPoints(c, w_);
        } else if (script == USCRIPT_HANGUL) {
            score_ += w_ != Writing::korean ? -2 : commonnessPoints(cjk::hangulSyllable(c));
        } else if (c >= 0xFF61 && c <= 0xFF9F) {
            score_ += kRareSymbol; // half-width kana: the single bytes of Shift_JIS
        } else {                   // kana
            score_ += w_ == Writing::japanese ? 2 : -1;
        }
    }

    // A letter of the encoding's own script other than Latin and CJK.
    double nativeLetter(char32_t c, LetterGroup group) {
        const auto ch = static_cast<UChar32>(c);
        switch (group) {
        case LetterGroup::cyrillic: {
            const auto l = static_cast<char32_t>(u_tolower(ch));
            ++cyrillicInWord_;
            cyrillicVowels_ += isCyrillicVowel(l);
            return cyrillicLetter(l) +
                   cyrillicPlacement(
                       l, static_cast<char32_t>(u_tolower(static_cast<UChar32>(prevLetter_))),
                       prevGroup_ != LetterGroup::cyrillic);
        }
        case LetterGroup::greek:
            return greekLetter(static_cast<char32_t>(u_tolower(ch)));
        case LetterGroup::hebrew:
            return hebrewLetter(c);
        case LetterGroup::arabic:
            return arabicLetter(c);
        case LetterGroup::thai:
            return thaiLetter(c, thaiConsonants_);
        default:
            return 1;
        }
    }

    static double commonnessPoints(cjk::Commonness level) {
        switch (level) {
        case cjk::Commonness::frequent:
            return 3;
        case cjk::Commonness::everyday:
            return 1;
        case cjk::Commonness::rare:
            return -2;
        }
        return 0;
    }

    void endWord() {
        // Russian words mix vowels and consonants: none has two letters or
        // more without a vowel, few three or more with vowels alone.
        if ((cyrillicInWord_ >= 2 && cyrillicVowels_ == 0) ||
            (cyrillicInWord_ >= 3 && cyrillicVowels_ == cyrillicInWord_))
            score_ += kRareSymbol;
        cyrillicInWord_ = cyrillicVowels_ = 0;
        if (!wordHasAsciiLetter_ && nonAsciiLatinRun_ >= 3)
            score_ += kLatinWordWithoutAscii * nonAsciiLatinRun_;
        prevGroup_ = LetterGroup::none;
        nonAsciiLatinRun_ = 0;
        wordHasAsciiLetter_ = false;
        wordStart_ = true;
    }

    // A CJK letter: counts its run and whether it touches a Latin word.
    void enterCjk() {
        if (prevGroup_ == LetterGroup::latin && prevAscii_) {
            ++cjkBesideAscii_;
            asciiBeforeCjkRun_ = true;
            cjkRun_ = 0;
        } else if (prevGroup_ != LetterGroup::cjk) {
            asciiBeforeCjkRun_ = false;
            cjkRun_ = 0;
        }
        ++cjkRun_;
        ++cjkLetters_;
    }

    const WritingProfile& profile_;
    const Writing w_;
    const LetterGroup native_;
    double score_ = 0;
    LatinLetters latin_;

    // The word being read: its last letter's group and case, and its Latin letters.
    LetterGroup prevGroup_ = LetterGroup::none;
    bool prevAscii_ = false, prevLower_ = false, prevLetterOrMark_ = false, prevMark_ = false;
    char32_t prevLetter_ = 0;
    int thaiConsonants_ = 0; // in a row, without a vowel
    int asciiLetters_ = 0, nativeLetters_ = 0;
    int cjkLetters_ = 0, cjkRun_ = 0, cjkBesideAscii_ = 0;
    bool asciiBeforeCjkRun_ = false;
    int nonAsciiLatinRun_ = 0;
    bool wordHasAsciiLetter_ = false;
    bool wordStart_ = true;
    int cyrillicInWord_ = 0, cyrillicVowels_ = 0;
};

} // namespace

double judgeText(std::u32string_view text, const WritingProfile& profile) {
    TextReader reader(profile);
    for (char32_t c : text)
        reader.read(c);
    return reader.score();
}

} // namespace caplumina
