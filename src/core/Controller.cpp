#include "core/Controller.h"

#include "audiosync/AudioSyncJob.h"
#include "core/MainThreadWake.h"
#include "overlay/PanelBackdropView.h"
#include "overlay/SubtitlePanel.h"
#include "overlay/SubtitleTextView.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/StatusBar.h"
#include "platform/SystemLog.h"
#include "platform/Updater.h"
#include "platform/Views.h"
#include "sync/SyncSource.h"
#include "ui/PlatformTexts.h"
#include "ui/PreferencesWindow.h"

#include <cstdio>

namespace caplumina {

namespace {
constexpr double kHintSeconds = 3.0;
constexpr double kDebugLogInterval = 2.0;
} // namespace

Controller::Controller(Platform& platform, std::optional<std::string> subtitlePath)
    : defaults(platform.defaults), sync(platform.makeSync()), autoPick(!subtitlePath),
      updater(platform.makeUpdater()), platform_(platform) {
    // Registered values answer for keys never written; they are not stored.
    defaults.registerDefaults({{"FontSize", 28.0},
                               {"PanelAlpha", 0.92},
                               {"BGMode", 0LL},
                               {"StrokeWidth", 7.0},
                               {"SecondSubtitleSize", 0.8},
                               {"SecondSubtitleShown", true}});
    // Stored values are used as read; only the commands clamp.
    fontSize = defaults.doubleForKey("FontSize");
    alpha = defaults.doubleForKey("PanelAlpha");
    bgMode = defaults.integerForKey("BGMode");
    strokeWidth = defaults.doubleForKey("StrokeWidth");
    secondSizeRatio = defaults.doubleForKey("SecondSubtitleSize");
    secondShown = defaults.boolForKey("SecondSubtitleShown");

    // The source's news (from its threads) wakes the tick at once, one call
    // however many come before it runs.
    WeakRef<Controller> self = weak();
    sync->setChangeObserver(mainThreadWake(platform_.app, [self] {
        if (Controller* c = self.get())
            c->tick();
    }));
    sync->start();
    buildPanel();
    startStudy();
    buildStatusItem();
    // Without a path the tracks of the last run come back, each in its role,
    // quietly; a file gone since is forgotten.
    if (subtitlePath)
        loadSubtitle(*subtitlePath, {LoadOrigin::Launch, {}});
    else if (auto first = defaults.stringForKey(kSubtitlePathKey); first && !first->empty())
        loadSubtitle(*first, {LoadOrigin::Restore, {}});
    restoreSecondSubtitle();

    showHint(platform_.texts.startHint);

    timer = platform_.app.makeWakeTimer([self] {
        if (Controller* c = self.get())
            c->tick();
    });
    curText.onForget = [this] { tickSoon(); };
    tickSoon();

    if (defaults.boolForKey("DebugLog")) {
        debugTimer = platform_.app.scheduleRepeating(kDebugLogInterval, [self] {
            Controller* c = self.get();
            if (c && c->panel)
                c->platform_.log.log(c->diagnosticLine());
        });
    }
}

Controller::~Controller() {
    // What the members' ends set off (a panel's last handlers) brings no tick.
    curText.onForget = nullptr;
    timer.reset();
}

void Controller::showHint(const std::string& text) {
    statusLabel->setText(text);
    hintIsHover = false;
    hintUntil = platform_.clock.uptime() + kHintSeconds;
    tickSoon(); // its end is a moment the tick must see
}

std::string Controller::diagnosticLine() const {
    const PanelWindow& w = panel->window();
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "SFDBG onActiveSpace=%d visible=%d occlusion=%lu key=%d level=%ld frame=",
                  w.isOnActiveSpace() ? 1 : 0, w.isVisible() ? 1 : 0, w.occlusionState(),
                  w.isKeyWindow() ? 1 : 0, w.level());
    return buf + formatRect(w.frame());
}

void Controller::quit() {
    if (audioSync)
        audioSync->cancel();
    saveCalibration();
    sync->cancel();
    platform_.app.terminate();
}

} // namespace caplumina
