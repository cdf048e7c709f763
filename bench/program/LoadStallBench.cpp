// How long the main thread stops while a big subtitle file loads: the real
// Qt platform and controller, a player that plays from the start, and a 1 ms
// timer on the main thread whose longest gap is the longest stall. Also times
// the construction with the file given (the first frame waits for nothing).
//
//   load_stall_bench FILE [FILE2]
//
// Loads FILE at start, then FILE2 (or FILE again) over it, then FILE again,
// and prints one line for each load.

#include "core/Controller.h"
#include "platform/LoginItem.h"
#include "platform/PlayerDirectory.h"
#include "platform/posix/SystemClock.h"
#include "platform/qt/QtPlatform.h"
#include "sync/SyncSource.h"
#include "ui/PlatformTexts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace caplumina;

/// A player playing from the moment it was made.
class PlayingSource final : public SyncSource {
public:
    void start() override {}
    void cancel() override {}
    SyncSnapshot snapshot() override {
        return {clock_.uptime() - start_, true, "Episode 1", "", false, false};
    }

private:
    SystemClock clock_;
    double start_ = clock_.uptime();
};

/// Runs the event loop until `done` holds, and returns the longest gap
/// between two turns of a 1 ms timer meanwhile, in milliseconds.
template <class Done> double longestGap(Done done) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed(), worst = 0;
    QEventLoop loop;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
        if (done())
            loop.quit();
    });
    probe.start();
    loop.exec();
    return static_cast<double>(worst) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: load_stall_bench FILE [FILE2]\n");
        return 2;
    }
    const std::string first = argv[1], second = argc > 2 ? argv[2] : argv[1];
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir settings;
    NoPlayerChoice players;
    const PlatformTexts texts = linuxTexts(std::nullopt);
    NoLoginItem loginItem;
    QtPlatform platform(
        app, [] { return std::make_unique<PlayingSource>(); }, players, texts, loginItem,
        settings.filePath("Caplumina.conf"));

    QElapsedTimer built;
    built.start();
    auto c = std::make_unique<Controller>(platform.platform(), first);
    std::printf("construction with the file given: %.2f ms (the load goes on meanwhile)\n",
                static_cast<double>(built.nsecsElapsed()) / 1e6);

    // Round 0 takes the first frames as well (the window appears, fonts load).
    for (int round = 0; round < 3; ++round) {
        const std::string& path = round == 1 ? second : first;
        if (round > 0) // the first load began in the construction
            c->loadSubtitle(path);
        QElapsedTimer took;
        took.start();
        const double gap = longestGap([&] { return !c->loading; });
        const double loadMs = static_cast<double>(took.nsecsElapsed()) / 1e6;
        QElapsedTimer settle;
        settle.start();
        const double after = longestGap([&] { return settle.elapsed() > 300; });
        std::printf("%s%s: %zu cues in %.0f ms; longest main-thread stall %.2f ms while loading, "
                    "%.2f ms in the 300 ms after\n",
                    round == 0 ? "(with the first frames) " : "", path.c_str(), c->cues.size(),
                    loadMs, gap, after);
    }
    return 0;
}
