// How often each way of choosing a legacy encoding reads the dialogue corpus
// right (tests/subtitles/DialogueCorpus.h): the program's decoding, uchardet
// alone (what mpv uses) and ICU's charset detector alone, on the same files.
// A file counts as right when its cue texts come out exactly as written.
// Prints Markdown tables: by cue count, then by language and encoding.
//
//   decoding_accuracy [DIALOGUE_FOLDER]
//   decoding_accuracy --set FOLDER
//
// The second form reads a set made by make_decoding_corpus.py (short files,
// damaged files; FOLDER/manifest.tsv holds the truth) and adds a column for
// the program with the file's language as the user's locale. There the
// detectors' choice is read as a player would, bad bytes as U+FFFD, and a
// file counts as right when every cue the damage left alone reads as written.

#include "DialogueCorpus.h"
#include "subtitles/Decoding.h"
#include "subtitles/SRTParser.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <uchardet/uchardet.h>
#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>
#include <vector>

namespace {

using caplumina::Cue;
using caplumina::test::CorpusFile;

// Keeps cue order and drops the times, so every later comparison is about text alone. Both the
// program's own reading and the detectors' readings pass through here.
std::vector<std::string> textsOf(const std::vector<Cue>& cues) {
    std::vector<std::string> t;
    for (const Cue& c : cues)
        t.push_back(c.text.str());
    return t;
}

// The file read in the encoding a detector named, as the program would
// read it after that choice: strictly, or with bad bytes as U+FFFD.
std::optional<std::vector<std::string>> textsWith(const std::string& bytes, std::string name,
                                                  bool strict) {
    // Names uchardet gives that ICU knows by others.
    if (name == "UHC")
        name = "windows-949";
    else if (name == "MAC-CYRILLIC")
        name = "x-mac-cyrillic";
    // One error code runs through the calls below: ICU functions do nothing once it holds a
    // failure, so the check after the conversion also covers the callback change.
    UErrorCode err = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(name.c_str(), &err);
    // A detector that found nothing hands over an empty name, and that counts as no reading, as
    // does a name ICU has no converter for.
    if (U_FAILURE(err) || name.empty())
        return std::nullopt;
    // ICU's default callback puts U+FFFD in place of bad bytes and goes on. The stop callback
    // turns the first bad byte into an error, so a strict reading fails as a whole.
    if (strict)
        ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    // Room for two UTF-16 units a byte plus slack: 10 bytes get 36 units. If a conversion needed
    // more, ICU would report an overflow and the file would count as unread.
    std::vector<UChar> u(bytes.size() * 2 + 16);
    const int32_t n = ucnv_toUChars(cnv, u.data(), static_cast<int32_t>(u.size()), bytes.data(),
                                    static_cast<int32_t>(bytes.size()), &err);
    ucnv_close(cnv);
    if (U_FAILURE(err))
        return std::nullopt;
    // One UTF-16 unit takes at most three UTF-8 bytes (a surrogate pair takes four for its two
    // units), so 100 units get 316 bytes.
    std::string utf8(static_cast<std::size_t>(n) * 3 + 16, '\0');
    UErrorCode e2 = U_ZERO_ERROR;
    UConverter* out = ucnv_open("UTF-8", &e2);
    const int32_t m =
        ucnv_fromUChars(out, utf8.data(), static_cast<int32_t>(utf8.size()), u.data(), n, &e2);
    ucnv_close(out);
    if (U_FAILURE(e2))
        return std::nullopt;
    // Cuts the buffer to the length written; otherwise the zero bytes left at its end would go to
    // the parser as text.
    utf8.resize(static_cast<std::size_t>(m));
    // The program's own parser splits the cues here too, so a detector's result differs from the
    // program's by the choice of encoding and the handling of bad bytes, not by the parsing.
    return textsOf(caplumina::SRTParser::parseText(utf8));
}

// The corpus form's test for a detector: strict, so a single byte that is invalid in the named
// encoding makes the file wrong. The set form pairs the lenient reading with rightTexts instead.
bool rightWith(const CorpusFile& f, const std::string& name) {
    const auto texts = textsWith(f.bytes, name, true);
    return texts && caplumina::test::sameTexts(*texts, f);
}

std::string uchardetName(const std::string& bytes) {
    uchardet_t ud = uchardet_new();
    uchardet_handle_data(ud, bytes.data(), bytes.size());
    // Ends the input, which lets uchardet settle on its answer; the name is asked for only after
    // this.
    uchardet_data_end(ud);
    // Copied into a string before the detector that owns the characters is deleted.
    std::string name = uchardet_get_charset(ud);
    uchardet_delete(ud);
    return name;
}

std::string icuName(const std::string& bytes) {
    UErrorCode err = U_ZERO_ERROR;
    UCharsetDetector* d = ucsdet_open(&err);
    // ICU keeps a pointer to the bytes rather than a copy, so they must outlive the detector. The
    // match found below belongs to the detector as well, which is why its name is copied before
    // the close.
    ucsdet_setText(d, bytes.data(), static_cast<int32_t>(bytes.size()), &err);
    const UCharsetMatch* m = ucsdet_detect(d, &err);
    std::string name = m && U_SUCCESS(err) ? ucsdet_getName(m, &err) : "";
    ucsdet_close(d);
    return name;
}

// For the corpus form: the files seen, and how many of them each of the three ways read right.
struct Tally {
    int files = 0, ours = 0, uchardet = 0, icu = 0;
};

// 3 right of 4 gives "3/4 (75%)"; no files at all gives 0% instead of a division by zero.
std::string pct(int right, int files) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d/%d (%.0f%%)", right, files,
                  files ? 100.0 * right / files : 0.0);
    return buf;
}

// One file of a set, as its manifest line says.
struct SetFile {
    std::string name, group, language, encoding;
    // Runs parallel to the damaged flags: the same index means the same cue in both.
    std::vector<std::string> texts;
    std::vector<bool> damaged;
};

// A manifest that can't be opened gives an empty list, which measureSet reports as missing.
std::vector<SetFile> readManifest(const std::string& folder) {
    std::ifstream in(folder + "/manifest.tsv");
    std::vector<SetFile> files;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::stringstream ss(line);
        for (std::string field; std::getline(ss, field, '\t');)
            fields.push_back(field);
        // Four fields describe the file and the rest are its cues, so a line without at least one
        // cue is skipped. Each file kept therefore has a first text, which the misread report
        // relies on.
        if (fields.size() < 5)
            continue;
        SetFile f{fields[0], fields[1], fields[2], fields[3], {}, {}};
        for (std::size_t i = 4; i < fields.size(); ++i) {
            const std::string& field = fields[i];
            // A leading tilde marks a cue the damage touched; it is not part of the text, so
            // copying starts after it.
            const bool damaged = !field.empty() && field[0] == '~';
            std::string t; // "\\n" stands for a line break
            for (std::size_t k = damaged ? 1 : 0; k < field.size(); ++k) {
                const bool lineBreak =
                    field[k] == '\\' && k + 1 < field.size() && field[k + 1] == 'n';
                t += lineBreak ? '\n' : field[k];
                // The flag counts as 1 when true, stepping over the n of the pair just replaced. A
                // backslash before any other character is copied as it stands.
                k += lineBreak;
            }
            f.texts.push_back(caplumina::test::nfc(t));
            f.damaged.push_back(damaged);
        }
        files.push_back(std::move(f));
    }
    return files;
}

// The number of cues must match even where cues are damaged. With the second of three damaged, the
// file must still give three cues, but only the first and third are compared, both sides in the
// same normal form.
bool rightTexts(const std::optional<std::vector<std::string>>& texts, const SetFile& f) {
    if (!texts || texts->size() != f.texts.size())
        return false;
    for (std::size_t i = 0; i < texts->size(); ++i)
        if (!f.damaged[i] && caplumina::test::nfc((*texts)[i]) != f.texts[i])
            return false;
    return true;
}

struct SetTally {
    int files = 0, ours = 0, oursLocale = 0, uchardet = 0, icu = 0;
};

int measureSet(const std::string& folder) {
    const std::vector<SetFile> files = readManifest(folder);
    if (files.empty()) {
        std::fprintf(stderr, "no manifest.tsv in %s\n", folder.c_str());
        return 1;
    }
    std::map<std::string, SetTally> byGroup;
    // The map sorts its groups by name; this list keeps them in manifest order for the table.
    std::vector<std::string> order;
    SetTally all;
    for (const SetFile& f : files) {
        std::ifstream in(folder + "/" + f.name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // A failed parse becomes an empty optional, which rightTexts counts as wrong.
        const auto ours = [&](const std::vector<std::string>& languages) {
            auto parsed = caplumina::SRTParser::parseBytes(bytes, caplumina::SubtitleFormat::subrip,
                                                           languages);
            return parsed ? std::optional(textsOf(parsed.value())) : std::nullopt;
        };
        const bool o = rightTexts(ours({}), f);
        const bool ol = rightTexts(ours({f.language}), f);
        const bool uc = rightTexts(textsWith(bytes, uchardetName(bytes), false), f);
        const bool icu = rightTexts(textsWith(bytes, icuName(bytes), false), f);
        // Reports each misreading on stderr, apart from the table on stdout. The bytes are decoded
        // again because the parse result doesn't say which encoding was chosen.
        for (const bool withLocale : {false, true}) {
            if (withLocale ? ol : o)
                continue;
            const std::vector<std::string> languages =
                withLocale ? std::vector<std::string>{f.language} : std::vector<std::string>{};
            const auto d = caplumina::decodeSubtitleBytes(bytes, languages);
            std::fprintf(stderr, "misread%s: %s (%s) as %s: %s\n",
                         withLocale ? " with the file's language as locale" : "", f.name.c_str(),
                         f.group.c_str(),
                         d && d->encoding ? caplumina::encodingName(*d->encoding) : "UTF-8",
                         f.texts.front().c_str());
        }
        // Has to come before the loop below, whose lookup creates the group's entry.
        if (!byGroup.count(f.group))
            order.push_back(f.group);
        for (SetTally* t : {&byGroup[f.group], &all}) {
            ++t->files;
            t->ours += o;
            t->oursLocale += ol;
            t->uchardet += uc;
            t->icu += icu;
        }
    }
    std::printf("| files | encoding | files | caplumina | caplumina, locale of the file's "
                "language | uchardet | ICU detector |\n");
    std::printf("| --- | --- | ---: | ---: | ---: | ---: | ---: |\n");
    for (const std::string& g : order) {
        const SetTally& t = byGroup[g];
        // The group's first file supplies the encoding shown for the whole row. One is always
        // found, since the group names came from these same files.
        const SetFile& first = *std::find_if(files.begin(), files.end(),
                                             [&](const SetFile& f) { return f.group == g; });
        std::printf("| %s | %s | %d | %d | %d | %d | %d |\n", g.c_str(), first.encoding.c_str(),
                    t.files, t.ours, t.oursLocale, t.uchardet, t.icu);
    }
    std::printf("| all | | %d | %s | %s | %s | %s |\n", all.files, pct(all.ours, all.files).c_str(),
                pct(all.oursLocale, all.files).c_str(), pct(all.uchardet, all.files).c_str(),
                pct(all.icu, all.files).c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--set")
        return measureSet(argv[2]);
    const std::string folder = argc > 1 ? argv[1] : CAPLUMINA_DIALOGUE;
    const auto corpus = caplumina::test::dialogueCorpus(folder);
    std::map<int, Tally> byCues;
    std::map<std::string, Tally> byGroup;
    std::vector<std::string> order;
    for (const CorpusFile& f : corpus) {
        // A corpus entry without cues stops the run, so no table is printed from a faulty corpus.
        if (f.cues == 0) {
            std::fprintf(stderr, "corpus problem: %s\n", f.group.c_str());
            return 1;
        }
        // No languages are passed here, unlike the set form's second measurement.
        auto parsed = caplumina::SRTParser::parseBytes(f.bytes, caplumina::SubtitleFormat::subrip);
        const bool ours = parsed && caplumina::test::sameTexts(textsOf(parsed.value()), f);
        const bool uc = rightWith(f, uchardetName(f.bytes));
        const bool icu = rightWith(f, icuName(f.bytes));
        if (!byGroup.count(f.group))
            order.push_back(f.group);
        // Each file is counted twice, once under its number of cues and once under its group.
        for (Tally* t : {&byCues[f.cues], &byGroup[f.group]}) {
            ++t->files;
            t->ours += ours;
            t->uchardet += uc;
            t->icu += icu;
        }
    }
    std::printf("| cues per file | files | caplumina | uchardet alone | ICU detector alone |\n");
    std::printf("| ---: | ---: | ---: | ---: | ---: |\n");
    // Summed from the cue-count rows only; adding the group rows as well would double every file.
    Tally all;
    for (const auto& [cues, t] : byCues) {
        std::printf("| %d | %d | %s | %s | %s |\n", cues, t.files, pct(t.ours, t.files).c_str(),
                    pct(t.uchardet, t.files).c_str(), pct(t.icu, t.files).c_str());
        all.files += t.files;
        all.ours += t.ours;
        all.uchardet += t.uchardet;
        all.icu += t.icu;
    }
    std::printf("| all | %d | %s | %s | %s |\n\n", all.files, pct(all.ours, all.files).c_str(),
                pct(all.uchardet, all.files).c_str(), pct(all.icu, all.files).c_str());
    std::printf(
        "| language, encoding | files | caplumina | uchardet alone | ICU detector alone |\n");
    std::printf("| --- | ---: | ---: | ---: | ---: |\n");
    for (const std::string& g : order) {
        const Tally& t = byGroup[g];
        std::printf("| %s | %d | %d | %d | %d |\n", g.c_str(), t.files, t.ours, t.uchardet, t.icu);
    }
    return 0;
}
