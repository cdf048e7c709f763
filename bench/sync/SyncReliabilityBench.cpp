// Reliability figures of the real poller and adapter reader with fake outside
// programs: open descriptors and children over 1,000 polls and over repeated
// adapter relaunches, and how long quitting takes while a poll hangs.
#include "platform/posix/ChildProcess.h"
#include "platform/posix/ProcessScriptRunner.h"
#include "platform/posix/SystemClock.h"
#include "support/Fakes.h"
#include "support/SyncFakes.h"
#include "sync/FusedSync.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace {

using namespace caplumina;
using SteadyClock = std::chrono::steady_clock;
using test::CountingRunner;

// Seconds elapsed since t, as a double. The steady clock never steps back, so a change to the
// system time cannot distort a figure.
double since(SteadyClock::time_point t) {
    return std::chrono::duration<double>(SteadyClock::now() - t).count();
}

} // namespace

int main() {
    // Lives until main returns, because hang.sh, written for the second measurement, is run again
    // by the third.
    test::TempDir dir;
    SystemClock clock;
    test::FakeRunningApps apps;
    test::FakeConsent consent;

    // 1,000 polls of a runner that replies at once.
    {
        ProcessScriptRunner real(dir.write("reply.sh", "#!/bin/sh\necho 'true|42.5|Ep'\n", true));
        CountingRunner runner(real);
        TVSyncConfig config;
        // No pause between polls, so the time printed is almost wholly that of launching and
        // reading scripts.
        config.pollPause = 0;
        // Taken before the poller exists and compared once it is gone, so a descriptor it failed
        // to close shows as a difference.
        const int fdsBefore = test::openDescriptorCount();
        int maxZombies = 0, maxChildren = 0;
        const auto start = SteadyClock::now();
        {
            TVSync tv(clock, runner, apps, consent, config);
            tv.start();
            // The poller runs on while this loop samples every 5 ms. The maxima are therefore
            // those of the samples, and the final count can pass 1,000, which is why the real
            // count is printed.
            while (runner.runs < 1000) {
                maxZombies = std::max(maxZombies, test::zombieChildCount());
                maxChildren = std::max(maxChildren, test::childCount());
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            tv.cancel();
        }
        // Printed outside the inner scope, so the time and the "after" counts include the poller's
        // destruction.
        std::printf("poller, %d polls in %.2f s: descriptors %d before, %d after; children at "
                    "most %d, zombies at most %d while polling, %d children after\n",
                    runner.runs.load(), since(start), fdsBefore, test::openDescriptorCount(),
                    maxChildren, maxZombies, test::childCount());
    }

    // Quitting while a poll hangs (the runner would sleep 30 s; the limit is 5 s).
    {
        // With exec, sleep replaces the shell and keeps its process id, so ending the child ends
        // the sleep itself and leaves no grandchild. The loop below runs the script by its path.
        ProcessScriptRunner hang(dir.write("hang.sh", "#!/bin/sh\nexec sleep 30\n", true));
        std::vector<double> times;
        for (int i = 0; i < 20; ++i) {
            ProcessScriptRunner runner(dir.path() + "/hang.sh");
            // Held by pointer so that its destruction can be timed with reset().
            auto tv = std::make_unique<TVSync>(clock, runner, apps, consent);
            tv->start();
            // Without this wait, cancel could come before the script was launched, and the figure
            // would not be that of a hanging poll.
            test::waitUntil([] { return test::childCount() > 0; });
            const auto start = SteadyClock::now();
            tv->cancel();
            tv.reset();
            times.push_back(since(start));
        }
        // Sorted for the median and maximum: of 20 times, index 10 is the upper of the two middle
        // ones. Seconds become milliseconds in the printout.
        std::sort(times.begin(), times.end());
        std::printf("quit while a poll hangs, 20 times: median %.1f ms, max %.1f ms; %d children "
                    "after\n",
                    1000 * times[times.size() / 2], 1000 * times.back(), test::childCount());
    }

    // The whole fused source: a hanging poll and a running adapter.
    {
        test::TempDir resources;
        // $| = 1 makes Perl flush each print. Otherwise the line would sit in its buffer during
        // the sleep, and the wait for the status below would not see its effect.
        resources.write("mediaremote-adapter.pl",
                        "$| = 1; print qq({\"type\":\"data\",\"payload\":{}}\\n); sleep 30;\n");
        std::filesystem::create_directories(resources.path() + "/MediaRemoteAdapter.framework");
        test::FakeAppPaths paths;
        paths.resources = paths.frameworks = resources.path();
        PosixProcessLauncher launcher;
        test::FakeWindowList windows;
        test::FakeScreens screens;
        std::vector<double> times;
        for (int i = 0; i < 10; ++i) {
            ProcessScriptRunner runner(dir.path() + "/hang.sh");
            auto fused = std::make_unique<FusedSync>(
                FusedSyncServices{clock, runner, apps, consent, paths, launcher, windows, screens});
            fused->start();
            // Two children are the poll and the adapter. The status is waited for as well, since a
            // child can exist before its output has been read.
            test::waitUntil([&] {
                return test::childCount() >= 2 && fused->snapshot().status == "Nothing is playing";
            });
            const auto start = SteadyClock::now();
            fused->cancel();
            fused.reset();
            times.push_back(since(start));
        }
        std::sort(times.begin(), times.end());
        std::printf("quit of the fused source (poll hanging, adapter running), 10 times: median "
                    "%.1f ms, max %.1f ms; %d children after\n",
                    1000 * times[times.size() / 2], 1000 * times.back(), test::childCount());
    }

    // 100 adapter ends and relaunches.
    {
        test::TempDir resources;
        // Here the adapter exits right after its line, so each launch brings about the next.
        resources.write("mediaremote-adapter.pl",
                        "$| = 1; print qq({\"type\":\"data\",\"payload\":{}}\\n); exit 0;\n");
        std::filesystem::create_directories(resources.path() + "/MediaRemoteAdapter.framework");
        test::FakeAppPaths paths;
        paths.resources = paths.frameworks = resources.path();
        PosixProcessLauncher real;
        test::CountingLauncher launcher(real);
        MediaRemoteSyncConfig config;
        // One millisecond, so that the 100 relaunches are not spent mostly waiting.
        config.restartDelay = 0.001;
        const int fdsBefore = test::openDescriptorCount();
        {
            MediaRemoteSync mr(clock, paths, launcher, config);
            mr.start();
            // Gives up after two minutes. The launch count is printed, so a run that fell short
            // can be told from a full one.
            test::waitUntil([&] { return launcher.launches() >= 100; }, std::chrono::seconds(120));
            mr.cancel();
        }
        std::printf("adapter, %d launches: descriptors %d before, %d after; %d children after\n",
                    launcher.launches(), fdsBefore, test::openDescriptorCount(),
                    test::childCount());
    }
    // The figures are only printed, not judged, so the exit code says nothing about them.
    return 0;
}
