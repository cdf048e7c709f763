/*
 * Builds subtitle files in memory by writing UTF-8 dialogue lines in legacy encodings through ICU,
 * and compares parsed cue texts with what went in. The corpus function reads the lines of each
 * language, groups them into files of several sizes and has each file assembled from ASCII timing
 * lines and encoded texts, with the NFC texts kept as the expected result. A character that an
 * encoding cannot hold makes the whole file fail, and the failure ends up as a marker entry
 * without cues instead of vanishing. Both sides of a comparison are in NFC, so composed and
 * decomposed spellings count as equal.
 */
#include "DialogueCorpus.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <unicode/normalizer2.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

namespace caplumina::test {

namespace {

// The file is a bare name to which the folder and ".txt" are added later; every encoding listed
// gets the full set of file sizes.
struct Language {
    const char* file;
    std::vector<LegacyEncoding> encodings;
};

const std::vector<Language>& languages() {
    using E = LegacyEncoding;
    // Built once on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const std::vector<Language> list = {
        {"zh-hans", {E::gb18030}},
        {"zh-hant", {E::big5}},
        {"ja", {E::shiftJis, E::eucJp}},
        {"ko", {E::cp949}},
        {"cs", {E::windows1250, E::iso8859_2}},
        {"pl", {E::windows1250, E::iso8859_2}},
        {"hu", {E::windows1250}},
        {"ru", {E::windows1251, E::koi8r}},
        {"uk", {E::windows1251, E::koi8u}},
        {"el", {E::windows1253, E::iso8859_7}},
        {"tr", {E::windows1254}},
        {"he", {E::windows1255, E::iso8859_8}},
        {"ar", {E::windows1256}},
        {"lt", {E::windows1257}},
        {"vi", {E::windows1258}},
        {"th", {E::windows874}},
        {"de", {E::latin1}},
        {"fr", {E::latin1}},
        {"es", {E::latin1}},
        {"fr-euro", {E::iso8859_15}},
    };
    return list;
}

// Pure ASCII, so these lines have the same bytes in the encodings they are mixed into and add
// length without evidence. The "|" is still raw here: the credit files turn it into a line break,
// the bilingual ones into a space.
constexpr const char* kEnglish[] = {
    "Where were you last night?",          "I told you, I was at home.",
    "We leave at eight tomorrow morning.", "Don't worry, everything will be fine.",
    "Thank you so much for your help.",    "I really don't know anything about it.",
    "Hurry! The police are coming.",       "Mom, I'm hungry.|Dinner is almost ready.",
    "Do you remember the day we met?",     "Sorry I'm late.",
};

// Lets a unique_ptr close the converter on every way out of a function; unique_ptr does not call
// it for a null pointer, so a failed open needs no special case.
struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

// A file that cannot be opened gives an empty vector, just as an empty file does, and the corpus
// reports both as missing. Only the line feed is stripped, so a carriage return at a line's end
// would stay in the text.
std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.empty())
            continue;
        for (char& c : line)
            if (c == '|')
                c = '\n';
        lines.push_back(line);
    }
    return lines;
}

// Cue i starts at 3i seconds and lasts 2.5, which leaves half a second before the next one. For i
// = 25 the result is cue 26 from 00:01:15,000 to 00:01:17,500. The hour is fixed at 00, so the
// minutes field stays valid only for i below 1200.
std::string timing(int i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d\n00:%02d:%02d,000 --> 00:%02d:%02d,500\n", i + 1,
                  (i * 3) / 60, (i * 3) % 60, (i * 3 + 2) / 60, (i * 3 + 2) % 60);
    return buf;
}

// A file of `texts` (UTF-8) in `encoding`; none when a text cannot be written in it.
std::optional<CorpusFile> makeFile(std::string group, LegacyEncoding encoding,
                                   const std::vector<std::string>& texts) {
    CorpusFile f{std::move(group), encoding, static_cast<int>(texts.size()), {}, {}};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto bytes = encodeText(texts[i], encoding);
        // One text that cannot be written drops the whole file, so the cue count set above matches
        // the texts of any file that is returned.
        if (!bytes)
            return std::nullopt;
        // Only the text is encoded. The timing goes in as it is, because its digits and
        // punctuation have their ASCII bytes in the corpus encodings.
        f.bytes += timing(static_cast<int>(i)) + *bytes + "\n\n";
        f.texts.push_back(nfc(texts[i]));
    }
    return f;
}

// A failure becomes an entry with zero cues and no bytes whose group names what failed, so a gap
// in the corpus shows up in the results.
void addOrComplain(std::vector<CorpusFile>& out, std::optional<CorpusFile> f,
                   const std::string& what) {
    if (f)
        out.push_back(std::move(*f));
    else
        out.push_back(CorpusFile{"unencodable: " + what, LegacyEncoding::latin1, 0, {}, {}});
}

} // namespace

// Goes through ICU's UTF-16 string and back; fromUTF8 replaces malformed bytes with U+FFFD.
std::string nfc(std::string_view utf8) {
    UErrorCode err = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(err);
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(utf8);
    icu::UnicodeString out = n->normalize(s, err);
    std::string r;
    out.toUTF8String(r);
    return r;
}

// Works one character at a time and tries three spellings in turn: the character itself, its full
// decomposition, and a composed letter followed by one separate mark. If none can be written the
// whole text fails, and no partial result is returned.
std::optional<std::string> encodeText(std::string_view utf8, LegacyEncoding encoding) {
    UErrorCode err = U_ZERO_ERROR;
    const char* name = encodingName(encoding);
    // Windows-1252 adds curly quotes, dashes and the euro sign in the range 0x80 to 0x9F, so lines
    // that use them can still be written.
    if (encoding == LegacyEncoding::latin1)
        name = "windows-1252";
    std::unique_ptr<UConverter, ConverterCloser> cnv(ucnv_open(name, &err));
    // Without the stop callback ICU would write a substitute for a missing character and report
    // success, and the fallbacks below would never run. ICU calls do nothing once the error code
    // is a failure, so the one check after this also covers a failed open.
    ucnv_setFromUCallBack(cnv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    if (U_FAILURE(err))
        return std::nullopt;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(err);
    auto encodeOne = [&](const icu::UnicodeString& s) -> std::optional<std::string> {
        char buf[64];
        // A fresh error code for each attempt, since a failure left over from the last one would
        // make ICU skip this conversion. The buffer only has to hold one character or its
        // decomposition; an overflow would count as a failure.
        UErrorCode e = U_ZERO_ERROR;
        ucnv_reset(cnv.get());
        const int32_t n =
            ucnv_fromUChars(cnv.get(), buf, sizeof buf, s.getBuffer(), s.length(), &e);
        if (U_FAILURE(e))
            return std::nullopt;
        return std::string(buf, static_cast<std::size_t>(n));
    };
    // Composing first means that a letter typed as base and mark is tried as a single character
    // before it is taken apart.
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(nfc(utf8));
    std::string out;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        const icu::UnicodeString one(c);
        // Moves on before the attempt because a success jumps back to the loop head; the step is 2
        // for a character outside the basic plane.
        i += U16_LENGTH(c);
        if (auto b = encodeOne(one)) {
            out += *b;
            continue;
        }
        UErrorCode e = U_ZERO_ERROR;
        const icu::UnicodeString parts = nfd->normalize(one, e);
        // Trying again makes sense only if the character really decomposes.
        auto b = parts != one ? encodeOne(parts) : std::nullopt;
        // A precomposed letter with the tone mark apart ("ặ" as "ă" and a dot below).
        for (int32_t j = 1; !b && j < parts.length(); ++j) {
            icu::UnicodeString rest = parts;
            rest.remove(j, 1);
            UErrorCode e2 = U_ZERO_ERROR;
            const icu::UnicodeString head =
                icu::Normalizer2::getNFCInstance(e2)->normalize(rest, e2);
            auto h = encodeOne(head);
            auto t = encodeOne(parts.tempSubString(j, 1));
            if (h && t)
                b = *h + *t;
        }
        if (!b)
            return std::nullopt;
        out += *b;
    }
    return out;
}

bool sameTexts(const std::vector<std::string>& cueTexts, const CorpusFile& file) {
    if (cueTexts.size() != file.texts.size())
        return false;
    // Order counts as well as content. Only the cue side is normalised, because the file's texts
    // were stored in NFC.
    for (std::size_t i = 0; i < cueTexts.size(); ++i)
        if (nfc(cueTexts[i]) != file.texts[i])
            return false;
    return true;
}

std::vector<CorpusFile> dialogueCorpus(const std::string& folder) {
    std::vector<CorpusFile> out;
    for (const Language& lang : languages()) {
        const std::vector<std::string> lines = readLines(folder + "/" + lang.file + ".txt");
        if (lines.empty()) {
            // Keeps a missing or empty dialogue file visible as an entry of its own, and spares
            // the code below a modulo by zero.
            out.push_back(CorpusFile{std::string("missing: ") + lang.file, {}, 0, {}, {}});
            continue;
        }
        for (LegacyEncoding e : lang.encodings) {
            const std::string group = std::string(lang.file) + " " + encodingName(e);
            // One-cue files from every line, three-cue files from every run
            // of three, ten- and sixty-cue files cycling through the lines.
            for (std::size_t i = 0; i < lines.size(); ++i)
                addOrComplain(out, makeFile(group, e, {lines[i]}), group);
            // Runs do not overlap, and one or two lines left at the end are skipped: 8 lines give
            // two files.
            for (std::size_t i = 0; i + 3 <= lines.size(); i += 3)
                addOrComplain(out, makeFile(group, e, {lines[i], lines[i + 1], lines[i + 2]}),
                              group);
            for (int n : {10, 60}) {
                for (std::size_t start = 0; start < (n == 10 ? 2u : 1u); ++start) {
                    std::vector<std::string> texts;
                    for (int k = 0; k < n; ++k)
                        texts.push_back(
                            lines[(start * 5 + static_cast<std::size_t>(k)) % lines.size()]);
                    addOrComplain(out, makeFile(group, e, texts), group);
                }
            }
        }
    }

    // English files whose one non-English line is a Chinese credit, and
    // bilingual cues: the Chinese text is short beside a lot of ASCII.
    struct Credit {
        const char* line;
        LegacyEncoding encoding;
        const char* name;
    };
    const Credit credits[] = {
        {"字幕：张小明", LegacyEncoding::gb18030, "zh credit"},
        {"Subtitles by 你好", LegacyEncoding::gb18030, "zh credit"},
        {"翻譯：陳大文", LegacyEncoding::big5, "zh-hant credit"},
        {"字幕組：謝謝觀看", LegacyEncoding::big5, "zh-hant credit"},
    };
    for (const Credit& c : credits) {
        for (std::size_t n : {1u, 3u, 10u}) {
            std::vector<std::string> texts;
            // Adds n - 1 English cues, so that with the credit the file has n; for n = 1 the
            // credit stands alone.
            for (std::size_t k = 0; k + 1 < n; ++k) {
                std::string t = kEnglish[k % std::size(kEnglish)];
                for (char& ch : t)
                    if (ch == '|')
                        ch = '\n';
                texts.push_back(t);
            }
            texts.push_back(c.line);
            const std::string group =
                std::string("en + ") + c.name + " " + encodingName(c.encoding);
            addOrComplain(out, makeFile(group, c.encoding, texts), group);
        }
    }
    for (const auto& [file, encoding] : {std::pair{"zh-hans", LegacyEncoding::gb18030},
                                         std::pair{"zh-hant", LegacyEncoding::big5}}) {
        const std::vector<std::string> lines = readLines(folder + "/" + file + ".txt");
        const std::string group =
            std::string("bilingual ") + file + "/en " + encodingName(encoding);
        for (std::size_t n : {1u, 3u, 10u}) {
            for (std::size_t start = 0; start < (n == 1 ? 4u : 1u); ++start) {
                std::vector<std::string> texts;
                // The check for empty lines prevents a modulo by zero; the missing dialogue file
                // has already been reported by the first loop.
                for (std::size_t k = 0; k < n && !lines.empty(); ++k) {
                    std::string en = kEnglish[(start + k) % std::size(kEnglish)];
                    for (char& ch : en)
                        if (ch == '|')
                            ch = ' ';
                    // Line breaks inside either language become spaces, so each cue has exactly
                    // two lines, Chinese above English.
                    std::string zh = lines[(start + k) % lines.size()];
                    for (char& ch : zh)
                        if (ch == '\n')
                            ch = ' ';
                    texts.push_back(zh + "\n" + en);
                }
                addOrComplain(out, makeFile(group, encoding, texts), group);
            }
        }
    }
    return out;
}

} // namespace caplumina::test
