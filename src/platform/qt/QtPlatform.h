#pragma once
// Every Qt platform service of the program, and the Platform bundle that
// hands them to the controller. The playback source is built elsewhere and
// comes in as a factory.

#include "core/Platform.h"

#include <QString>
#include <functional>
#include <memory>

class QApplication;

namespace caplumina {

class SyncSource;
class QtApplication;
class QtDefaults;

class QtPlatform {
public:
    using SyncFactory = std::function<std::unique_ptr<SyncSource>()>;

    /// The user's settings store (QSettings "Caplumina"/"Caplumina").
    QtPlatform(QApplication& app, SyncFactory makeSync);
    /// Settings in the INI file at `settingsPath` instead (headless renders, tests).
    QtPlatform(QApplication& app, SyncFactory makeSync, const QString& settingsPath);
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
