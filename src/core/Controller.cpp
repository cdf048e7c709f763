#include "core/Controller.h"

#include "audiosync/AudioSyncJob.h"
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
#include "ui/PreferencesWindow.h"

#include <cstdio>

namespace caplumina {

namespace {
constexpr double kHintSeconds = 3.0;
constexpr double kTickInterval = 0.05;
constexpr double kDebugLogInterval = 2.0;
constexpr const char* kStartHint = "\u21c4 Auto-syncing with TV \u2014 click me once, then: "
                                   "\u2190\u2192/,. offset \u00b7 t background \u00b7 \u00b1 font "
                                   "\u00b7 o open";
} // namespace

Controller::Controller(Platform& platform, std::optional<std::string> subtitlePath)
    : defaults(platform.defaults), sync(platform.makeSync()), autoPick(!subtitlePath),
      updater(platform.makeUpdater()), platform_(platform) {
    // Registered values answer for keys never written; they are not stored.
    defaults.registerDefaults(
        {{"FontSize", 28.0}, {"PanelAlpha", 0.92}, {"BGMode", 0LL}, {"StrokeWidth", 7.0}});
    // Stored values are used as read; only the commands clamp.
    fontSize = defaults.doubleForKey("FontSize");
    alpha = defaults.doubleForKey("PanelAlpha");
    bgMode = defaults.integerForKey("BGMode");
    strokeWidth = defaults.doubleForKey("StrokeWidth");

    sync->start();
    buildPanel();
    buildStatusItem();
    if (subtitlePath)
        loadSubtitle(*subtitlePath);

    showHint(kStartHint);

    WeakRef<Controller> self = weak();
    timer = platform_.app.scheduleRepeating(kTickInterval, [self] {
        if (Controller* c = self.get())
            c->tick();
    });

    if (defaults.boolForKey("DebugLog")) {
        debugTimer = platform_.app.scheduleRepeating(kDebugLogInterval, [self] {
            Controller* c = self.get();
            if (c && c->panel)
                c->platform_.log.log(c->diagnosticLine());
        });
    }
}

Controller::~Controller() = default;

void Controller::showHint(const std::string& text) {
    statusLabel->setText(text);
    hintUntil = platform_.clock.uptime() + kHintSeconds;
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
