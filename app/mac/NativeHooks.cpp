/*
 * Supplies the macOS side of the program's OS layer: a table of functions and factories for
 * QtPlatform, the login item and the scene texts. The factories run only when the table's holder
 * calls them, so filling it creates no window, workspace, log or updater.
 */
#include "app/PlaybackSource.h"
#include "platform/LoginItem.h"
#include "platform/mac/MacApplication.h"
#include "platform/mac/MacLoginItem.h"
#include "platform/mac/MacPanelWindow.h"
#include "platform/mac/MacSystemLog.h"
#include "platform/mac/MacWorkspace.h"
#include "platform/qt/QtPanelWindow.h"
#include "ui/ManualUpdater.h"
#include "ui/UiTexts.h"

namespace caplumina {

QtNativeHooks nativeHooks() {
    QtNativeHooks hooks;
    hooks.setAccessoryPolicy = mac::setAccessoryActivationPolicy;
    hooks.activateIgnoringOtherApps = mac::activateIgnoringOtherApps;
    hooks.observeWillTerminate = mac::observeWillTerminate;
    // Ownership of the Qt panel moves into the wrapper, which is handed back as the window to use.
    hooks.adoptPanel = [](std::unique_ptr<QtPanelWindow> panel) -> std::unique_ptr<PanelWindow> {
        return std::make_unique<mac::MacPanelWindow>(std::move(panel));
    };
    hooks.makeWorkspace = [] { return std::make_unique<mac::MacWorkspace>(); };
    hooks.makeSystemLog = []() -> std::unique_ptr<SystemLog> {
        return std::make_unique<mac::MacSystemLog>();
    };
    // CAPLUMINA_RELEASES_URL: where the build says releases are published (may be empty).
    hooks.makeUpdater = [](Dialogs& dialogs, Workspace& workspace) -> std::unique_ptr<Updater> {
        return std::make_unique<ManualUpdater>(dialogs, workspace, ui::kVersion,
                                               CAPLUMINA_RELEASES_URL);
    };
    return hooks;
}

// Both are empty because main calls the pair around building QApplication on every OS.
void prepareDisplaySession() {}
void endDisplaySessionSetup() {}

std::unique_ptr<LoginItem> makeLoginItem() {
    return std::make_unique<mac::MacLoginItem>();
}

// Returned by value, so runScene can clear noTrayLog without altering the texts
// PlaybackSource::texts() returns.
PlatformTexts sceneTexts() {
    return macTexts();
}

} // namespace caplumina
