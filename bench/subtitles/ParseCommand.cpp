// caplumina-parse FILE: parses FILE as the program does and prints
// "<cues> <seconds>", the seconds being read + decode + parse on this
// process's clock. When SUBBENCH_LOG names a file, the same line is appended
// to it, so the bench harness collects in-process times.

#include "subtitles/SRTParser.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: caplumina-parse FILE\n");
        return 2;
    }
    auto t0 = std::chrono::steady_clock::now();
    caplumina::ParseResult result = caplumina::SRTParser::parse(argv[1]);
    auto t1 = std::chrono::steady_clock::now();
    if (!result) {
        std::fprintf(stderr, "caplumina-parse: %s\n",
                     caplumina::localizedDescription(result.error()).c_str());
        return 1;
    }
    double seconds = std::chrono::duration<double>(t1 - t0).count();
    std::printf("%zu %.6f\n", result->size(), seconds);
    if (const char* log = std::getenv("SUBBENCH_LOG")) {
        if (std::FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%zu %.6f\n", result->size(), seconds);
            std::fclose(f);
        }
    }
    // The process ends here: handing the cue list back to the allocator one
    // string at a time would only delay the exit, and the system takes the
    // memory back whole. The parser itself frees everything it owns.
    std::fflush(stdout);
    std::_Exit(0);
}
