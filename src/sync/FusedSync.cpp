#include "sync/FusedSync.h"

#include "platform/RunningApps.h"
#include "platform/Screens.h"
#include "platform/WindowList.h"

#include <cmath>
#include <unordered_set>

namespace caplumina {

namespace {
constexpr double kFullscreenCheckInterval = 0.5; // seconds between window scans
constexpr double kScreenSizeTolerance = 2.0;     // points, in width and in height
constexpr double kBiasWindow = 2.0;              // seconds; larger differences are not learned
constexpr double kBiasWeight = 0.2;              // share of a new sample in the bias
} // namespace

SyncSnapshot fuseSnapshots(const SyncSnapshot& t, const SyncSnapshot& m, bool fullscreen,
                           std::optional<double>& mrBias, bool learnBias) {
    // A player that stops answering holds the poller's position, whatever the
    // reader (which asks the same player) still extrapolates.
    if (t.position && t.holding && !t.status.empty())
        return t;
    if (!fullscreen) {
        if (t.position) {
            if (learnBias && m.position && !t.holding &&
                std::abs(*t.position - *m.position) < kBiasWindow) {
                const double d = *t.position - *m.position;
                mrBias = mrBias ? kBiasWeight * d + (1 - kBiasWeight) * *mrBias : d;
            }
            return t;
        }
        if (t.idle)
            return t;
    }
    if (m.position)
        return {*m.position + mrBias.value_or(0.0), m.playing, m.track, {}, false, false, m.rate};
    if (t.position)
        return t;
    // A helper being restarted says nothing of the player; the poller's own
    // reason (the bus cannot be reached) does.
    if (m.status == kMRRestarting && !t.status.empty())
        return t;
    return m.status.empty() ? t : m;
}

FusedSync::FusedSync(const FusedSyncServices& s, TVSyncConfig tvConfig,
                     MediaRemoteSyncConfig mrConfig)
    : learnsBias_(!mrConfig.sharesThePollersClock),
      tv_(s.clock, s.scriptRunner, s.runningApps, s.automationConsent, std::move(tvConfig)),
      mr_(s.clock, s.appPaths, s.processLauncher, std::move(mrConfig)),
      watch_(
          [&apps = s.runningApps, &windows = s.windowList, &screens = s.screens,
           identity = tv_.config().tvIdentity] {
              return detectFullscreen(apps, windows, screens, identity);
          },
          kFullscreenCheckInterval) {}

void FusedSync::start() {
    tv_.start();
    mr_.start();
    watch_.start();
}

void FusedSync::cancel() {
    tv_.cancel();
    mr_.cancel();
    watch_.cancel();
}

SyncSnapshot FusedSync::snapshot() {
    const SyncSnapshot t = tv_.snapshot();
    const SyncSnapshot m = mr_.snapshot();
    SyncSnapshot fused = fuseSnapshots(t, m, watch_.fullscreen(), mrBias_, learnsBias_);
    readerPassedOn_.store(fused != t, std::memory_order_relaxed);
    return fused;
}

void FusedSync::setChangeObserver(std::function<void()> changed) {
    tv_.setChangeObserver(changed);
    watch_.setChangeObserver(changed);
    // The reader's news matter only while its snapshot is the one passed on;
    // the poller's or the full-screen test's own change hands it over.
    mr_.setChangeObserver([this, changed = std::move(changed)] {
        if (readerPassedOn_.load(std::memory_order_relaxed))
            changed();
    });
}

bool FusedSync::permissionIssue() {
    return tv_.permissionIssue();
}

bool FusedSync::detectFullscreen(const RunningApps& runningApps, const WindowList& windowList,
                                 const Screens& screens, const std::string& identity) {
    const auto pidList = runningApps.processIdentifiers(identity);
    const std::unordered_set<int> pids(pidList.begin(), pidList.end());
    if (pids.empty())
        return false;
    const auto windows = windowList.onScreenWindows();
    if (!windows)
        return false;
    const auto frames = screens.screenFrames();
    for (const auto& w : *windows) {
        if (!w.ownerPID || !pids.contains(*w.ownerPID) || !w.bounds)
            continue;
        for (const auto& screen : frames) {
            if (std::abs(w.bounds->width - screen.width) < kScreenSizeTolerance &&
                std::abs(w.bounds->height - screen.height) < kScreenSizeTolerance)
                return true;
        }
    }
    return false;
}

} // namespace caplumina
