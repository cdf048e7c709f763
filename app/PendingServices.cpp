// TEMPORARY placeholders until the menu-bar, dialogs, updater and sync work
// lands; replace each function's body with the real construction.

#include "app/PendingServices.h"

#include "platform/Dialogs.h"
#include "platform/StatusBar.h"
#include "platform/Updater.h"
#include "platform/Workspace.h"
#include "sync/SyncSource.h"

#include <QDesktopServices>
#include <QUrl>

namespace caplumina {

namespace {

class PendingDialogs final : public Dialogs {};
class PendingStatusBar final : public StatusBar {};

class PendingUpdater final : public Updater {
public:
    void checkForUpdates() override {}
};

class DesktopWorkspace final : public Workspace {
public:
    bool openURL(const std::string& url) override {
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    }
};

/// Knows no player yet: no position, so the panel shows the wordmark.
class NoPlayerSource final : public SyncSource {
public:
    void start() override {}
    void cancel() override {}
    SyncSnapshot snapshot() override {
        return {std::nullopt, false, "", "Nothing is playing", true, false};
    }
};

} // namespace

std::unique_ptr<Dialogs> makePendingDialogs() {
    return std::make_unique<PendingDialogs>();
}
std::unique_ptr<StatusBar> makePendingStatusBar() {
    return std::make_unique<PendingStatusBar>();
}
std::unique_ptr<Workspace> makePendingWorkspace() {
    return std::make_unique<DesktopWorkspace>();
}
std::unique_ptr<Updater> makePendingUpdater() {
    return std::make_unique<PendingUpdater>();
}
std::unique_ptr<SyncSource> makePendingPlaybackSource() {
    return std::make_unique<NoPlayerSource>();
}

} // namespace caplumina
