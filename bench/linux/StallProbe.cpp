// A tick-lateness probe: the program's playback source on the main thread of a
// Qt event loop, asked for its snapshot every 50 ms as the tick asks, while
// the player it follows is stopped (SIGSTOP). Prints the longest and the 99th
// percentile lateness of the ticks, and when the snapshot first said that the
// player is not answering. Run it through stall-probe.sh (a private bus).

#include "app/PlaybackSource.h"
#include "platform/posix/SystemClock.h"
#include "support/Fakes.h"
#include "sync/SyncSource.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

using Steady = std::chrono::steady_clock;

namespace {

double secondsSince(Steady::time_point t) {
    return std::chrono::duration<double>(Steady::now() - t).count();
}

} // namespace

int main(int argc, char** argv) {
    using namespace caplumina;
    // With no argument the probe measures for 30 s. Text that is not a number gives 0 from atof,
    // which ends the run on the first tick after the stop.
    const double measureSeconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    QCoreApplication app(argc, argv);

    QProcess player;
    player.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    player.start(CAPLUMINA_FAKE_PLAYER, {"--name", "mpv", "--playing", "--title", "Episode 2"});
    // Blocks until the player prints its "ready" line, so the source starts only once the player
    // has reported in. Its stderr is forwarded, which leaves only stdout for readLine to read.
    if (!player.waitForStarted(5000) || !player.waitForReadyRead(5000) ||
        player.readLine().trimmed() != "ready") {
        std::fprintf(stderr, "stall-probe: the fake player did not start\n");
        return 1;
    }
    const auto pid = static_cast<pid_t>(player.processId());

    SystemClock clock;
    test::MemoryDefaults defaults; // no "PlayerName": whichever player plays
    PlaybackSource playback(clock, defaults);
    std::unique_ptr<SyncSource> source = playback.makeSource();
    source->start();

    constexpr double kTick = 0.05;
    const double warmUp = 3.0;
    std::vector<double> lateness;
    const Steady::time_point begun = Steady::now();
    Steady::time_point stoppedAt{}, last = Steady::now();
    bool stopped = false;
    // -1 means not seen yet, and is printed as such for a position that was never known.
    double notAnsweringAfter = -1, heldPosition = -1, lastPosition = -1, positionAtStop = -1;
    std::string status, statusThen;

    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const Steady::time_point now = Steady::now();
        // Lateness is the gap between two tick starts less the 50 ms period: a gap of 80 ms counts
        // as 30 ms. A snapshot that blocks therefore shows up in the lateness of the tick after
        // it.
        const double late = std::chrono::duration<double>(now - last).count() - kTick;
        last = now;
        const SyncSnapshot snap = source->snapshot();
        // This tick's snapshot is taken before the signal, so positionAtStop is from the running
        // player. The early return keeps its lateness out of the results, which hold only ticks
        // after the stop.
        if (!stopped && secondsSince(begun) >= warmUp) {
            ::kill(pid, SIGSTOP);
            positionAtStop = snap.position.value_or(-1);
            stopped = true;
            stoppedAt = Steady::now();
            return;
        }
        if (!stopped)
            return;
        // A tick that comes early would give a negative value, so it counts as 0.
        lateness.push_back(std::max(0.0, late));
        status = snap.status;
        if (snap.position)
            lastPosition = *snap.position;
        // Records only the first such snapshot; the time runs from the stop, not from the start of
        // the probe.
        if (notAnsweringAfter < 0 && snap.status.find("not answering") != std::string::npos) {
            notAnsweringAfter = secondsSince(stoppedAt);
            statusThen = snap.status;
            heldPosition = snap.position.value_or(-1);
        }
        if (secondsSince(stoppedAt) >= measureSeconds)
            QCoreApplication::quit();
    });
    tick.start(static_cast<int>(kTick * 1000));
    QCoreApplication::exec();

    ::kill(pid, SIGCONT);
    source->cancel();
    player.kill();
    player.waitForFinished(3000);

    std::sort(lateness.begin(), lateness.end());
    const double worst = lateness.empty() ? 0 : lateness.back();
    // The index stays in range for any non-empty list: 600 ticks give 594. Up to 100 ticks it is
    // the last element, so the percentile equals the longest stall.
    const double p99 = lateness.empty() ? 0 : lateness[lateness.size() * 99 / 100];
    const auto over50 =
        std::count_if(lateness.begin(), lateness.end(), [](double l) { return l > 0.05; });
    std::printf("ticks %zu over %.0f s with the player stopped: longest stall %.1f ms, "
                "99th percentile %.1f ms, %ld ticks later than 50 ms\n",
                lateness.size(), measureSeconds, worst * 1000, p99 * 1000,
                static_cast<long>(over50));
    std::printf("position %.2f s when stopped, %.2f s at the end\n", positionAtStop, lastPosition);
    if (notAnsweringAfter >= 0)
        std::printf("\"%s\" after %.2f s, position then %.2f s; at the end \"%s\"\n",
                    statusThen.c_str(), notAnsweringAfter, heldPosition, status.c_str());
    else
        std::printf("never \"not answering\"; last status \"%s\"\n", status.c_str());
    return 0;
}
