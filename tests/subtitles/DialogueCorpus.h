#pragma once
// Subtitle files in the legacy encodings, made from dialogue lines written
// for the purpose (fixtures/dialogue/*.txt, one cue a line, "|" a line break
// inside a cue): each language in each of its encodings at 1, 3, 10 and 60
// cues, plus English files with one Chinese credit line and bilingual
// Chinese/English files. The decoding accuracy test and the accuracy tool
// beside the charset detectors (bench/subtitles) both read it.

#include "subtitles/Decoding.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace caplumina::test {

struct CorpusFile {
    std::string group;              // "ru windows-1251", "en + zh credit GB18030"
    LegacyEncoding encoding;        // what the bytes are in
    int cues = 0;                   // the file's cue count
    std::string bytes;              // the whole file
    std::vector<std::string> texts; // the cue texts, NFC
};

/// Every file of the corpus, built from the dialogue folder.
std::vector<CorpusFile> dialogueCorpus(const std::string& dialogueFolder);

/// `utf8` in `encoding`, strictly; characters the encoding only has
/// decomposed (Vietnamese tone marks in Windows-1258) are written so.
std::optional<std::string> encodeText(std::string_view utf8, LegacyEncoding encoding);

/// The NFC form of UTF-8 text.
std::string nfc(std::string_view utf8);

/// True when `cueTexts` are the corpus file's texts (compared in NFC).
bool sameTexts(const std::vector<std::string>& cueTexts, const CorpusFile& file);

} // namespace caplumina::test
