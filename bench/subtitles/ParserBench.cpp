// Parse throughput in bytes per second on SubRip text built in memory: plain
// UTF-8, CRLF line ends, tagged cues, Chinese text, and the pathological
// shapes that must stay linear. Files given in CAPLUMINA_BENCH_FILES
// (colon-separated) are measured too.

#include "subtitles/Decoding.h"
#include "subtitles/FileBytes.h"
#include "subtitles/SRTParser.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using caplumina::SRTParser;

// Adds whole cues until the text has reached the size asked for, so it ends up to one cue over;
// the 256 spare bytes are for that. The same arguments give the same text, which keeps runs
// comparable.
std::string makeSrt(std::size_t bytes, bool crlf, bool chinese) {
    const char* lines[] = {"Where were you last night?", "- I was at home.\n- Sure you were.",
                           "<i>Somewhere beyond the sea</i>", "{\\an8}Previously on the show\u2026",
                           "I don\u2019t know what you mean."};
    const char* zh[] = {"你昨晚去哪儿了？", "我一直在家。\n真的吗？", "<i>在大海的另一边</i>",
                        "{\\an8}前情提要……", "我不知道你在说什么。"};
    std::string out;
    out.reserve(bytes + 256);
    const char* nl = crlf ? "\r\n" : "\n";
    for (int i = 1; out.size() < bytes; ++i) {
        // Cue i starts at 3i seconds and ends about two seconds later. i = 1234 gives s = 3702, so
        // "01:01:42,234 --> 01:01:44,638". The milliseconds of the end may be the smaller ones,
        // but the two whole seconds keep it after the start.
        int s = i * 3;
        char ts[64];
        std::snprintf(ts, sizeof ts, "%02d:%02d:%02d,%03d --> %02d:%02d:%02d,%03d", s / 3600,
                      s / 60 % 60, s % 60, i % 1000, (s + 2) / 3600, (s + 2) / 60 % 60,
                      (s + 2) % 60, (i * 7) % 1000);
        std::string text = chinese ? zh[i % 5] : lines[i % 5];
        // The search goes on at p + 2, past the pair just written. From p + 1 it would find the
        // same line feed again, now moved one byte on, and never finish: "a\nb" has it at 1 before
        // the change and at 2 after.
        if (crlf)
            for (std::size_t p = text.find('\n'); p != std::string::npos;
                 p = text.find('\n', p + 2))
                text.replace(p, 1, "\r\n");
        // The second line end after the text makes the blank line that separates cues.
        out += std::to_string(i) + nl + ts + nl + text + nl + nl;
    }
    return out;
}

// The text is built by the caller, outside the timed loop, so only parseBytes() is measured, with
// its work on raw bytes included.
void runParse(benchmark::State& state, const std::string& bytes) {
    std::size_t cues = 0;
    for (auto _ : state) {
        auto r = SRTParser::parseBytes(bytes);
        // A failed parse shows as 0 in the "cues" counter, so a fast figure that comes from an
        // early error can be told from a real one.
        cues = r ? r->size() : 0;
        // Without a use the compiler can see, it could drop work whose result is not needed.
        benchmark::DoNotOptimize(cues);
    }
    // The library wants the total over all iterations and divides it by the measured time itself.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
    state.counters["cues"] = static_cast<double>(cues);
}

void BM_Utf8(benchmark::State& s) {
    runParse(s, makeSrt(static_cast<std::size_t>(s.range(0)), false, false));
}
void BM_Utf8Crlf(benchmark::State& s) {
    runParse(s, makeSrt(static_cast<std::size_t>(s.range(0)), true, false));
}
void BM_Chinese(benchmark::State& s) {
    runParse(s, makeSrt(static_cast<std::size_t>(s.range(0)), false, true));
}
// Pathological shapes, each a cue line followed by `n` bytes of one pattern:
// the time per byte must not grow with n.
std::string pathological(std::size_t n, std::string_view unit) {
    std::string text = "1\n00:00:01,000 --> 00:00:02,000\n";
    while (text.size() < n)
        text.append(unit);
    return text;
}
void BM_OpenAngles(benchmark::State& s) {
    // No angle bracket is ever closed, so a parser that looked from each one to the end for its
    // partner would take time in the square of n.
    runParse(s, pathological(static_cast<std::size_t>(s.range(0)), "<"));
}
void BM_OpenBraces(benchmark::State& s) {
    runParse(s, pathological(static_cast<std::size_t>(s.range(0)), "{"));
}
void BM_WhiteSpace(benchmark::State& s) {
    runParse(s, pathological(static_cast<std::size_t>(s.range(0)), " \t"));
}
void BM_WhiteSpaceLines(benchmark::State& s) {
    // Unlike the case above, this gives very many lines of one space each in place of one long
    // line.
    runParse(s, pathological(static_cast<std::size_t>(s.range(0)), " \n"));
}
// One long line of near-timestamps ending in an arrow, tried as a
// timestamp line from every position.
void BM_DigitsAndColons(benchmark::State& s) {
    std::string text = "1\n";
    while (text.size() < static_cast<std::size_t>(s.range(0)))
        text.append("00:00:00,000 1:2:3 ");
    runParse(s, text + "-->\nx");
}

BENCHMARK(BM_Utf8)->Arg(1'000'000)->Arg(20'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8Crlf)->Arg(20'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chinese)->Arg(5'000'000)->Unit(benchmark::kMillisecond);
// Two sizes, so that growth shows: for linear work the second takes about 8 times as long as the
// first, for quadratic work about 64 times.
BENCHMARK(BM_OpenAngles)->Arg(1'000'000)->Arg(8'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenBraces)->Arg(1'000'000)->Arg(8'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WhiteSpace)->Arg(1'000'000)->Arg(8'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WhiteSpaceLines)->Arg(1'000'000)->Arg(8'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DigitsAndColons)->Arg(1'000'000)->Arg(8'000'000)->Unit(benchmark::kMillisecond);

// The choice of a legacy encoding on a file without line feeds: the sample
// is bounded, so 100 MB costs what a small file costs.
void BM_EncodingChoiceWithoutLineFeeds(benchmark::State& s) {
    std::string data;
    data.reserve(static_cast<std::size_t>(s.range(0)) + 16);
    // The accented letters are single bytes that are not valid UTF-8 where they stand. The literal
    // is split before the last "e" because a hex escape takes every hex digit that follows, and
    // "\xE9e" would be one value too large for a char.
    while (data.size() < static_cast<std::size_t>(s.range(0)))
        data += "caf\xE9 cr\xE8me br\xFBl\xE9"
                "e ";
    // The ranking is called directly, so no parsing is in the time.
    for (auto _ : s)
        benchmark::DoNotOptimize(caplumina::rankLegacyEncodings(data));
}
BENCHMARK(BM_EncodingChoiceWithoutLineFeeds)
    ->Arg(1'000'000)
    ->Arg(100'000'000)
    ->Unit(benchmark::kMillisecond);

// Adds one benchmark for each readable file in the list, and none when the variable is not set.
void registerFiles() {
    const char* list = std::getenv("CAPLUMINA_BENCH_FILES");
    if (!list)
        return;
    std::string all(list);
    // pos goes one past each colon, and past the end after the last path, which stops the loop.
    // "a:b" gives "a" with pos = 2, then "b" with pos = 4, over the size of 3. Empty parts, as in
    // "a::b", are skipped.
    for (std::size_t pos = 0; pos <= all.size();) {
        std::size_t end = all.find(':', pos);
        if (end == std::string::npos)
            end = all.size();
        std::string path = all.substr(pos, end - pos);
        pos = end + 1;
        if (path.empty())
            continue;
        auto bytes = caplumina::readFileBuffer(path);
        // A file that can't be read is left out without a message, so it is simply absent from the
        // results.
        if (!bytes)
            continue;
        // The closure holds its own copy of the bytes, because the benchmark runs later from
        // main(), when the buffer read in this turn of the loop is gone.
        benchmark::RegisterBenchmark(("BM_File/" + path).c_str(), [data =
                                                                       std::string(bytes->view())](
                                                                      benchmark::State& s) {
            runParse(s, data);
        })->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Files have to be registered before RunSpecifiedBenchmarks(), which runs what is registered
    // by then. Their "BM_File/" names can be picked with the library's filter like the others.
    registerFiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
