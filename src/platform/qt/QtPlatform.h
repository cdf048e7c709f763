#pragma once
// Every Qt platform service of the program, and the Platform bundle that
// hands them to the controller. The playback source is built elsewhere and
// comes in as a factory, with the directory of the players it may follow.

#include "core/Platform.h"
#include "platform/qt/QtNativeHooks.h"

#include <QString>
#include <functional>
#include <memory>

class QApplication;

namespace caplumina {

class SyncSource;
class PlayerDirectory;
class LoginItem;
class QtApplication;
class QtDefaults;

class QtPlatform {
public:
    using SyncFactory = std::function<std::unique_ptr<SyncSource>()>;

    /// The user's settings store (QSettings "Caplumina"/"Caplumina"). `players`
    /// must outlive the platform, and so must `texts` and `loginItem`; `hooks`
    /// add what the OS layer does beyond Qt.
    QtPlatform(QApplication& app, SyncFactory makeSync, PlayerDirectory& players,
               const PlatformTexts& texts, LoginItem& loginItem, QtNativeHooks hooks = {});
    /// Settings in the INI file at `settingsPath` instead (headless renders, tests).
    QtPlatform(QApplication& app, SyncFactory makeSync, PlayerDirectory& players,
               const PlatformTexts& texts, LoginItem& loginItem, const QString& settingsPath,
               QtNativeHooks hooks = {});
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
