// Fuzz target of the ASS/SSA reader. Any bytes must parse as an ASS file
// and give cues in start order with non-empty UTF-8 texts whose spans lie
// in order inside them, on character boundaries.
//
// Built with libFuzzer under the fuzz preset; linked with fuzz/ReplayMain.cpp
// it is a plain program that runs the files and folders named on its command
// line (the corpus), so every build compiles it and CI replays the corpus.

#include "subtitles/SRTParser.h"
#include "subtitles/Utf8.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "ASS reader invariant broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    caplumina::ParseResult r =
        caplumina::SRTParser::parseBytes(bytes, caplumina::SubtitleFormat::ass);
    check(r.hasValue(), "every byte sequence decodes");
    const std::vector<caplumina::Cue>& cues = r.value();
    for (std::size_t i = 0; i < cues.size(); ++i) {
        const std::string_view text = cues[i].text;
        check(!text.empty(), "cue text is not empty");
        check(caplumina::utf8::isValid(text), "cue text is UTF-8");
        check(i == 0 || !(cues[i].start < cues[i - 1].start), "cues sorted by start");
        std::uint32_t last = 0;
        for (const caplumina::StyleSpan& s : cues[i].style.spans()) {
            check(s.begin >= last && s.begin < s.end && s.end <= text.size() && s.style,
                  "spans in order, inside the text, not empty");
            check(caplumina::utf8::isValid(std::string_view(text).substr(0, s.begin)) &&
                      caplumina::utf8::isValid(std::string_view(text).substr(0, s.end)),
                  "spans on character boundaries");
            last = s.end;
        }
    }
    return 0;
}
