// Fuzz target of the subtitle parser. Any bytes must parse (Latin-1 takes
// every byte), give cues in start order with non-empty UTF-8 texts, give the
// same cues when cut into pieces after every empty line (as big files are,
// for several threads), and, for small UTF-8 inputs, give exactly what the
// step-by-step ICU reference gives.
//
// Built with libFuzzer under the fuzz preset; linked with fuzz/ReplayMain.cpp
// it is a plain program that runs the files and folders named on its command
// line (the corpus), so every build compiles it and CI replays the corpus.

#include "ReferenceParser.h"
#include "subtitles/PieceParse.h"
#include "subtitles/SRTParser.h"
#include "subtitles/Utf8.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "parser invariant broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    caplumina::ParseResult r = caplumina::SRTParser::parseBytes(bytes);
    check(r.hasValue(), "every byte sequence decodes");
    const std::vector<caplumina::Cue>& cues = r.value();
    for (std::size_t i = 0; i < cues.size(); ++i) {
        check(!cues[i].text.empty(), "cue text is not empty");
        std::uint32_t last = 0;
        for (const caplumina::StyleSpan& s : cues[i].style.spans()) {
            check(s.begin >= last && s.begin < s.end && s.end <= cues[i].text.size() && s.style,
                  "spans in order, inside the text, not empty");
            check(caplumina::utf8::isValid(std::string_view(cues[i].text).substr(0, s.begin)),
                  "spans start on character boundaries");
            last = s.end;
        }
        check(caplumina::utf8::isValid(cues[i].text), "cue text is UTF-8");
        check(i == 0 || !(cues[i].start < cues[i - 1].start), "cues sorted by start");
    }
    // Cut after every empty line, on this thread alone (the threads' share
    // is the tests'), so that every seam the input has is tried.
    caplumina::ByteBuffer buf = caplumina::ByteBuffer::uninitialized(size);
    if (size)
        std::memcpy(buf.data.get(), data, size);
    buf.size = size;
    caplumina::ParseResult pieces =
        caplumina::parseBufferWithPlan(std::move(buf), std::nullopt, {0, SIZE_MAX, 1});
    check(pieces.hasValue() && pieces.value() == cues, "same cues when parsed in pieces");
    // The reference is quadratic on some inputs (that is why the parser is
    // not written that way), so it only checks small ones.
    if (size <= 4096 && caplumina::utf8::isValid(bytes)) {
        static const caplumina::reference::Parser ref;
        std::string text = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? bytes.substr(3) : bytes;
        if (caplumina::formatOfText(text) == caplumina::SubtitleFormat::subrip)
            check(ref.parse(text) == caplumina::reference::withoutStyle(cues),
                  "same cues as the reference");
    }
    return 0;
}
