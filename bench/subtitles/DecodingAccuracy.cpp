// How often each way of choosing a legacy encoding reads the dialogue corpus
// right (tests/subtitles/DialogueCorpus.h): the program's decoding, uchardet
// alone (what mpv uses) and ICU's charset detector alone, on the same files.
// A file counts as right when its cue texts come out exactly as written.
// Prints Markdown tables: by cue count, then by language and encoding.
//
//   decoding_accuracy [DIALOGUE_FOLDER]

#include "DialogueCorpus.h"
#include "subtitles/Decoding.h"
#include "subtitles/SRTParser.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <uchardet/uchardet.h>
#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>
#include <vector>

namespace {

using caplumina::Cue;
using caplumina::test::CorpusFile;

// Keeps the texts in cue order and drops the timings, so the comparisons below judge decoding
// alone.
std::vector<std::string> textsOf(const std::vector<Cue>& cues) {
    std::vector<std::string> t;
    for (const Cue& c : cues)
        t.push_back(c.text.str());
    return t;
}

// The file read in the encoding a detector named, strictly, as the program
// would read it after that choice.
bool rightWith(const CorpusFile& f, std::string name) {
    // Names uchardet gives that ICU knows by others.
    if (name == "UHC")
        name = "windows-949";
    else if (name == "MAC-CYRILLIC")
        name = "x-mac-cyrillic";
    // ICU calls return at once when the error code passed in already holds a failure, so one code
    // can run through the conversion and be tested after it.
    UErrorCode err = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(name.c_str(), &err);
    // uchardet gives an empty name when it has no answer, and icuName() does the same. Either
    // counts as a wrong reading, as does a name ICU has no converter for.
    if (U_FAILURE(err) || name.empty())
        return false;
    // By default ICU puts a substitute character in place of bytes it can't map and reports
    // success. With the stop callback such bytes set err instead, so a file that is invalid in the
    // named encoding fails here and is not read with holes in it.
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    // Too small a buffer would set an overflow error and count the file as wrong whatever the
    // detector chose. A file of 1000 bytes gets 2016 units.
    std::vector<UChar> u(f.bytes.size() * 2 + 16);
    const int32_t n = ucnv_toUChars(cnv, u.data(), static_cast<int32_t>(u.size()), f.bytes.data(),
                                    static_cast<int32_t>(f.bytes.size()), &err);
    ucnv_close(cnv);
    if (U_FAILURE(err))
        return false;
    // One UTF-16 unit takes at most three bytes in UTF-8, and a surrogate pair takes four for its
    // two units, so three per unit is enough: n = 1000 gives 3016 bytes.
    std::string utf8(static_cast<std::size_t>(n) * 3 + 16, '\0');
    UErrorCode e2 = U_ZERO_ERROR;
    UConverter* out = ucnv_open("UTF-8", &e2);
    const int32_t m =
        ucnv_fromUChars(out, utf8.data(), static_cast<int32_t>(utf8.size()), u.data(), n, &e2);
    ucnv_close(out);
    if (U_FAILURE(e2))
        return false;
    // Without this cut the unused zero bytes of the buffer would reach the parser as text.
    utf8.resize(static_cast<std::size_t>(m));
    // parseText() takes text that is already UTF-8, so the detector's choice stands and the parser
    // is the same one the program's own column uses.
    return caplumina::test::sameTexts(textsOf(caplumina::SRTParser::parseText(utf8)), f);
}

// The whole file goes in as one piece, and uchardet_data_end() has to come before the name is
// asked for, since it settles the result.
std::string uchardetName(const std::string& bytes) {
    uchardet_t ud = uchardet_new();
    uchardet_handle_data(ud, bytes.data(), bytes.size());
    uchardet_data_end(ud);
    // The name belongs to the detector, so it is copied into the string before uchardet_delete()
    // frees it.
    std::string name = uchardet_get_charset(ud);
    uchardet_delete(ud);
    return name;
}

std::string icuName(const std::string& bytes) {
    UErrorCode err = U_ZERO_ERROR;
    UCharsetDetector* d = ucsdet_open(&err);
    ucsdet_setText(d, bytes.data(), static_cast<int32_t>(bytes.size()), &err);
    // The match belongs to the detector and is null when nothing fits. Its name is therefore
    // copied before ucsdet_close(), and no match becomes an empty name, which rightWith() counts
    // as wrong.
    const UCharsetMatch* m = ucsdet_detect(d, &err);
    std::string name = m && U_SUCCESS(err) ? ucsdet_getName(m, &err) : "";
    ucsdet_close(d);
    return name;
}

struct Tally {
    int files = 0, ours = 0, uchardet = 0, icu = 0;
};

// With no files the share is 0 and nothing is divided by zero. Two right of three print as "2/3
// (67%)".
std::string pct(int right, int files) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d/%d (%.0f%%)", right, files,
                  files ? 100.0 * right / files : 0.0);
    return buf;
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : CAPLUMINA_DIALOGUE;
    const auto corpus = caplumina::test::dialogueCorpus(folder);
    std::map<int, Tally> byCues;
    std::map<std::string, Tally> byGroup;
    // Groups in the order the corpus first gives them, since the map would sort them by name.
    std::vector<std::string> order;
    for (const CorpusFile& f : corpus) {
        // A corpus entry without cues carries a problem, printed from its group field. The run
        // stops before any table is out, so partial figures can't be taken for a result.
        if (f.cues == 0) {
            std::fprintf(stderr, "corpus problem: %s\n", f.group.c_str());
            return 1;
        }
        auto parsed = caplumina::SRTParser::parseBytes(f.bytes, caplumina::SubtitleFormat::subrip);
        const bool ours = parsed && caplumina::test::sameTexts(textsOf(parsed.value()), f);
        const bool uc = rightWith(f, uchardetName(f.bytes));
        const bool icu = rightWith(f, icuName(f.bytes));
        // This has to come before the loop below, whose byGroup[f.group] creates the entry; after
        // it no group would look new.
        if (!byGroup.count(f.group))
            order.push_back(f.group);
        // Each file is counted once in both maps, and each bool adds 0 or 1.
        for (Tally* t : {&byCues[f.cues], &byGroup[f.group]}) {
            ++t->files;
            t->ours += ours;
            t->uchardet += uc;
            t->icu += icu;
        }
    }
    std::printf("| cues per file | files | caplumina | uchardet alone | ICU detector alone |\n");
    std::printf("| ---: | ---: | ---: | ---: | ---: |\n");
    // A file falls in exactly one row by cue count, so the sum of these rows is the total for the
    // corpus.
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
