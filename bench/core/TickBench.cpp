// One tick with nothing changed (one cue on, two tracks, three cues on at
// once), one tick that changes the cue, and the CPU
// time of a minute of simulated playback, all against the platform fakes.

#include "core/Controller.h"
#include "overlay/SubtitleTextView.h"
#include "support/Fakes.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <sys/resource.h>

namespace caplumina {
namespace {

using test::TestPlatform;

/// A controller following a playing source with a file of `count` cues,
/// 3 s long every 4.8 s (about two hours), past the start hint.
struct Playing {
    explicit Playing(int count = 1500, bool twoTracks = false, bool sign = false)
        : c(tp.platform(), std::nullopt) {
        c.label = std::make_unique<SubtitleTextView>();
        c.label->attach(std::make_unique<test::FakeView>(Rect{30, 26, 740, 40}));
        if (sign) {
            // A sign at the top for the whole film, and a song line under it
            // for a long stretch: three cues on at once.
            c.cues.push_back(Cue{0.5, 7300, "SIGN", CueStyle({}, true)});
            c.starts.push_back(0.5);
            c.cues.push_back(Cue{1.0, 2400, "~ la la ~"});
            c.starts.push_back(1.0);
        }
        for (int i = 0; i < count; ++i) {
            const double start = 1.0 + 4.8 * i;
            c.cues.push_back(
                Cue{start, start + 3.0, "Line " + std::to_string(i) + "\nsecond line"});
            c.starts.push_back(start);
        }
        c.subPath = "/home/user/Subtitles/Show.S01E02.srt";
        if (twoTracks) {
            // The second track: the same timing, other words, a small extra offset.
            for (const Cue& q : c.cues) {
                c.secondCues.push_back(Cue{q.start, q.end, "\u7b2c\u4e8c\u884c " + q.text.str()});
                c.secondStarts.push_back(q.start);
            }
            c.secondPath = "/home/user/Subtitles/Show.S01E02.zh.srt";
            c.secondOffset = 0.2;
        }
        tp.source->snap = SyncSnapshot{1234.5, true, "Show \u2014 S1, E2: The Episode", ""};
        tp.clock.now += 10;
    }
    TestPlatform tp;
    Controller c;
};

void BM_TickSteady(benchmark::State& state) {
    Playing p;
    p.c.tick();
    for (auto _ : state)
        p.c.tick();
    benchmark::DoNotOptimize(p.c.lastShownT);
}
BENCHMARK(BM_TickSteady)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TickSteadyTwoTracks(benchmark::State& state) {
    Playing p(1500, true);
    p.c.tick();
    for (auto _ : state)
        p.c.tick();
    benchmark::DoNotOptimize(p.c.lastShownT);
}
BENCHMARK(BM_TickSteadyTwoTracks)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TickSteadyOverlapping(benchmark::State& state) {
    Playing p(1500, false, true);
    p.c.tick();
    for (auto _ : state)
        p.c.tick();
    benchmark::DoNotOptimize(p.c.lastShownT);
}
BENCHMARK(BM_TickSteadyOverlapping)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TickCueChange(benchmark::State& state) {
    // Alternates between two cues 10 s apart; the step back is beyond the hold.
    Playing p;
    bool other = false;
    for (auto _ : state) {
        p.tp.source->snap.position = other ? 1244.5 : 1234.5;
        other = !other;
        p.c.tick();
    }
    benchmark::DoNotOptimize(p.c.lastShownT);
}
BENCHMARK(BM_TickCueChange)->Repetitions(5)->ReportAggregatesOnly(true);

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

void BM_SixtySecondsOfPlayback(benchmark::State& state) {
    // 1,200 ticks of the 0.05 s timer with the position advancing as it plays.
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto p = std::make_unique<Playing>();
        state.ResumeTiming();
        const double before = cpuSeconds();
        for (int i = 0; i < 1200; ++i) {
            p->tp.source->snap.position = 600.0 + 0.05 * i;
            p->tp.clock.now += 0.05;
            p->c.tick();
        }
        cpu += cpuSeconds() - before;
        benchmark::DoNotOptimize(p->c.lastShownT);
    }
    const double perMinute = cpu / static_cast<double>(state.iterations());
    state.counters["cpu_ms_per_60s"] = perMinute * 1e3;
    state.counters["percent_of_core"] = perMinute / 60.0 * 100.0;
}
BENCHMARK(BM_SixtySecondsOfPlayback)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace caplumina

BENCHMARK_MAIN();
