#include "sync/FusedSync.h"

#include "platform/RunningApps.h"
#include "platform/SystemLog.h"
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
          [&apps = s.runningApps, &windows = s.windowList, &screens = s.screens, log = s.log,
           identity = tv_.config().tvIdentity, told = std::optional<FullscreenEvidence>()]() mutable {
              const FullscreenDecision d = decideFullscreen(apps, windows, screens, identity);
              // Said once, and again when the way of telling changes (the
              // player went, or came back as another kind of window).
              if (log && d.by != told)
                  log->log(fullscreenEvidenceLine(d.by, identity));
              told = d.by;
              return d.fullscreen;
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

namespace {
// The window test: none when the application runs no window the list shows.
std::optional<bool> windowsSayFullscreen(const std::vector<int>& pidList,
                                         const WindowList& windowList, const Screens& screens) {
    const std::unordered_set<int> pids(pidList.begin(), pidList.end());
    if (pids.empty())
        return std::nullopt;
    const auto windows = windowList.onScreenWindows();
    if (!windows)
        return std::nullopt;
    const auto frames = screens.screenFrames();
    bool any = false;
    for (const auto& w : *windows) {
        if (!w.ownerPID || !pids.contains(*w.ownerPID) || !w.bounds)
            continue;
        any = true;
        for (const auto& screen : frames) {
            if (std::abs(w.bounds->width - screen.width) < kScreenSizeTolerance &&
                std::abs(w.bounds->height - screen.height) < kScreenSizeTolerance)
                return true;
        }
    }
    return any ? std::optional<bool>(false) : std::nullopt;
}
} // namespace

bool FusedSync::detectFullscreen(const RunningApps& runningApps, const WindowList& windowList,
                                 const Screens& screens, const std::string& identity) {
    return windowsSayFullscreen(runningApps.processIdentifiers(identity), windowList, screens)
        .value_or(false);
}

FullscreenDecision FusedSync::decideFullscreen(const RunningApps& runningApps,
                                               const WindowList& windowList,
                                               const Screens& screens,
                                               const std::string& identity) {
    if (const auto says = runningApps.saysFullscreen(identity))
        return {*says, FullscreenEvidence::PlayerSays};
    const auto pids = runningApps.processIdentifiers(identity);
    if (pids.empty())
        return {false, FullscreenEvidence::NotRunning};
    if (const auto windows = windowsSayFullscreen(pids, windowList, screens))
        return {*windows, FullscreenEvidence::Window};
    return {false, FullscreenEvidence::NoWindow};
}

std::string fullscreenEvidenceLine(FullscreenEvidence by, const std::string& name) {
    switch (by) {
    case FullscreenEvidence::NotRunning:
        return "Full screen of " + name + ": not running";
    case FullscreenEvidence::PlayerSays:
        return "Full screen of " + name + ": the player's own word (MPRIS Fullscreen)";
    case FullscreenEvidence::Window:
        return "Full screen of " + name + ": the size of its windows";
    case FullscreenEvidence::NoWindow:
        return "Full screen of " + name + ": no word from it and no window seen, so windowed";
    }
    return {};
}

} // namespace caplumina
