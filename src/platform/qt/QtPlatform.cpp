/*
 * Builds the Qt services and hands them out as one Platform bundle. Construction goes from
 * settings to application to Impl to the bundle; the members are declared in that order, so
 * destruction runs backwards and the bundle goes before the services it was given. Native hooks
 * replace or extend single services along the way.
 */
#include "platform/qt/QtPlatform.h"

#include "platform/Updater.h"
#include "platform/posix/StderrLog.h"
#include "platform/posix/SystemClock.h"
#include "platform/posix/WorkerThread.h"
#include "platform/qt/QtApplication.h"
#include "platform/qt/QtDefaults.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtFileChooser.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtPanelWindow.h"
#include "platform/qt/QtScreens.h"
#include "platform/qt/QtStatusBar.h"
#include "platform/qt/QtTextMeasure.h"
#include "platform/qt/QtUpdater.h"
#include "platform/qt/QtWorkspace.h"
#include "sync/SyncSource.h"

#include <QLocale>

namespace caplumina {

struct QtPlatform::Impl {
    // Takes `hooks` by reference and moves out only the panel, shaper and updater factories; the
    // workspace and log factories are called once here, with a Qt or stderr default when empty.
    Impl(SettingsStore& settings, Application& app, QtNativeHooks& hooks)
        : windows(settings, std::move(hooks.adoptPanel), std::move(hooks.makeWindowShaper)),
          workspace(hooks.makeWorkspace ? hooks.makeWorkspace() : std::make_unique<QtWorkspace>()),
          log(hooks.makeSystemLog ? hooks.makeSystemLog() : std::make_unique<StderrLog>()),
          worker(app), makeUpdater(std::move(hooks.makeUpdater)) {}
    QtFonts fonts; // first: it starts filling the font database
    SystemClock clock;
    QtWindowSystem windows;
    QtScreens screens;
    QtTextMeasure textMeasure;
    QtFileChooser fileChooser;
    QtDialogs dialogs;
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<SystemLog> log;
    QtStatusBar statusBar;
    WorkerThread worker;
    std::function<std::unique_ptr<Updater>(Dialogs&, Workspace&)> makeUpdater;
};

// Delegates without a path, so the other constructor picks the default-constructed QtDefaults.
QtPlatform::QtPlatform(QApplication& app, SyncFactory makeSync, PlayerDirectory& players,
                       const PlatformTexts& texts, LoginItem& loginItem, QtNativeHooks hooks)
    : QtPlatform(app, std::move(makeSync), players, texts, loginItem, QString(),
                 std::move(hooks)) {}

QtPlatform::QtPlatform(QApplication& app, SyncFactory makeSync, PlayerDirectory& players,
                       const PlatformTexts& texts, LoginItem& loginItem,
                       const QString& settingsPath, QtNativeHooks hooks)
    : defaults_(settingsPath.isEmpty() ? std::make_unique<QtDefaults>()
                                       : std::make_unique<QtDefaults>(settingsPath)),
      app_(std::make_unique<QtApplication>(app)),
      impl_(std::make_unique<Impl>(defaults_->settings(), *app_, hooks)) {
    // These hooks are still whole: Impl got `hooks` as an lvalue and left these three alone.
    app_->setNativeHooks(std::move(hooks.setAccessoryPolicy),
                         std::move(hooks.activateIgnoringOtherApps),
                         std::move(hooks.observeWillTerminate));
    Impl& i = *impl_;
    platform_ = std::unique_ptr<Platform>(
        new Platform{i.clock, *defaults_, *app_, *i.log, i.windows, i.screens, i.fonts,
                     i.textMeasure, i.fileChooser, i.dialogs, *i.workspace, i.statusBar, players,
                     texts, loginItem, i.worker,
                     [&i] {
                         // Runs when an updater is asked for, not now. The captured Impl lives on
                         // the heap and is declared before platform_, so it outlives the bundle.
                         return i.makeUpdater ? i.makeUpdater(i.dialogs, *i.workspace)
                                              : makeQtUpdater(i.dialogs);
                     },
                     std::move(makeSync)});
    platform_->systemLanguages = [] {
        // Read from the system on each call, in the user's order of preference.
        std::vector<std::string> names;
        for (const QString& name : QLocale::system().uiLanguages())
            names.push_back(name.toStdString());
        return names;
    };
}

// Defaulted here, where Impl is a complete type, as its unique_ptr needs to delete it.
QtPlatform::~QtPlatform() = default;

} // namespace caplumina
