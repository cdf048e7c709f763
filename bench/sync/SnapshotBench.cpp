// snapshot() of each source on the tick path: one short lock, a clock read
// and a little arithmetic (the fused source adds its rate-limited window scan).
#include "platform/posix/SystemClock.h"
#include "support/Fakes.h"
#include "support/SyncFakes.h"
#include "sync/FusedSync.h"
#include "sync/MediaRemoteSync.h"
#include "sync/TVSync.h"

#include <benchmark/benchmark.h>

namespace {

using namespace caplumina;

// Stands in where a source needs a launcher. It starts no process and returns a null child, as the
// benchmarks pass the adapter's output in by hand.
class NoLauncher final : public ProcessLauncher {
public:
    LaunchResult launch(const LaunchRequest&) override { return {nullptr, "unused"}; }
};

// The surroundings of a source. Each benchmark declares its World before the source, so it is
// destroyed after it.
struct World {
    SystemClock clock;
    test::ScriptedRunner runner;
    test::FakeRunningApps apps;
    test::FakeConsent consent;
    test::FakeAppPaths paths;
    NoLauncher launcher;
    test::FakeWindowList windows;
    test::FakeScreens screens;

    World() {
        // The 7 ties the app to the 800 by 600 window; the larger 1440 by 900 one carries another
        // number.
        apps.set("com.apple.TV", {7});
        windows.set(std::vector<WindowInfo>{{7, Rect{0, 0, 800, 600}}, {9, Rect{0, 0, 1440, 900}}});
    }
    FusedSyncServices services() {
        return {clock, runner, apps, consent, paths, launcher, windows, screens};
    }
};

// A whole message with its line end, for the same app and title as the scripted reply
// "true|100.5|Episode 1".
const char* kTVLine = "{\"type\":\"data\",\"payload\":{\"bundleIdentifier\":\"com.apple.TV\","
                      "\"elapsedTime\":100,\"playing\":true,\"title\":\"Episode 1\"}}\n";

void BM_TVSyncSnapshot(benchmark::State& state) {
    World w;
    TVSync tv(w.clock, w.runner, w.apps, w.consent);
    // The reply is queued before pollOnce() asks for it. One poll outside the loop gives the
    // source a reading, so the loop times snapshot() alone.
    w.runner.pushOut("true|100.5|Episode 1");
    tv.pollOnce();
    for (auto _ : state)
        benchmark::DoNotOptimize(tv.snapshot());
}
BENCHMARK(BM_TVSyncSnapshot);

void BM_MediaRemoteSyncSnapshot(benchmark::State& state) {
    World w;
    MediaRemoteSync mr(w.clock, w.paths, w.launcher);
    mr.consume(kTVLine);
    for (auto _ : state)
        benchmark::DoNotOptimize(mr.snapshot());
}
BENCHMARK(BM_MediaRemoteSyncSnapshot);

void BM_FusedSyncSnapshot(benchmark::State& state) {
    World w;
    FusedSync fused(w.services());
    w.runner.pushOut("true|100.5|Episode 1");
    // Both inner sources get a reading first, at 100.5 and 100 s of the same title, so the fused
    // snapshot has two to work with.
    fused.tv().pollOnce();
    fused.mr().consume(kTVLine);
    for (auto _ : state)
        benchmark::DoNotOptimize(fused.snapshot());
}
BENCHMARK(BM_FusedSyncSnapshot);

} // namespace

BENCHMARK_MAIN();
