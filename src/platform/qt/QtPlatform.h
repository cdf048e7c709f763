#pragma once
// Every Qt platform service of the program, and the Platform bundle that
// hands them to the controller. Services built elsewhere (alerts, the
// status bar, the updater, the playback source) come in through `Services`.

#include "core/Platform.h"

#include <QString>
#include <functional>
#include <memory>

class QApplication;
class QSettings;

namespace caplumina {

class Dialogs;
class Workspace;
class StatusBar;
class Updater;
class SyncSource;
class QtApplication;
class QtDefaults;

class QtPlatform {
public:
    struct Services {
        Dialogs& dialogs;
        Workspace& workspace;
        StatusBar& statusBar;
        std::function<std::unique_ptr<Updater>()> makeUpdater;
        std::function<std::unique_ptr<SyncSource>()> makeSync;
    };

    /// The user's settings store (QSettings "Caplumina"/"Caplumina").
    QtPlatform(QApplication& app, Services services);
    /// Settings in the INI file at `settingsPath` instead (headless renders, tests).
    QtPlatform(QApplication& app, Services services, const QString& settingsPath);
    ~QtPlatform();
    QtPlatform(const QtPlatform&) = delete;
    QtPlatform& operator=(const QtPlatform&) = delete;

    Platform& platform() { return *platform_; }
    QtApplication& application() { return *app_; }
    QtDefaults& defaults() { return *defaults_; }

private:
    struct Impl;
    std::unique_ptr<QtDefaults> defaults_;
    std::unique_ptr<QtApplication> app_;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<Platform> platform_;
};

} // namespace caplumina
