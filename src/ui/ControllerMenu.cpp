// The menu-bar item, its menu's actions and the preferences window's opening.

#include "core/Controller.h"
#include "overlay/SubtitlePanel.h"
#include "platform/Application.h"
#include "platform/StatusBar.h"
#include "platform/SystemLog.h"
#include "platform/Updater.h"
#include "platform/Views.h"
#include "ui/PlatformTexts.h"
#include "ui/PreferencesWindow.h"
#include "ui/StatusMenu.h"

namespace caplumina {

void Controller::buildStatusItem() {
    auto item = platform().statusBar.createStatusItem(StatusBar::variableLength);
    item->setImage(statusIcon());
    item->setMenu(makeMenu(statusMenuEntries(platform().texts, studyMenuState()), weak()));
    if (!item->isShownInMenuBar() && !platform().texts.noTrayLog.empty())
        platform().log.log(platform().texts.noTrayLog);
    statusItem = std::move(item);

    // The same menu opens from a secondary click on the panel, so every
    // command stays reachable where the desktop shows no tray.
    WeakRef<Controller> self = weak();
    panel->window().setContextMenuHandler([self] {
        if (Controller* c = self.get())
            c->statusItem->popUpMenu();
    });
}

void Controller::menuOpen() {
    openFileDialog();
}
void Controller::menuFontUp() {
    bumpFont(+2);
}
void Controller::menuFontDown() {
    bumpFont(-2);
}
void Controller::menuToggleBG() {
    toggleBG();
}
void Controller::menuResetPosition() {
    resetPanelFrame();
}
void Controller::menuOffsetM5() {
    bumpOffset(-0.5);
}
void Controller::menuOffsetM1() {
    bumpOffset(-0.1);
}
void Controller::menuOffsetP1() {
    bumpOffset(+0.1);
}
void Controller::menuOffsetP5() {
    bumpOffset(+0.5);
}

void Controller::menuPrefs() {
    if (!prefsWindow)
        prefsWindow = std::make_unique<PreferencesWindow>(*this);
    prefsWindow->syncFromController();
    platform().app.activateIgnoringOtherApps();
    // Centred again every time, wherever the user left it.
    prefsWindow->view().center();
    prefsWindow->view().makeKeyAndOrderFront();
}

void Controller::menuCheckUpdates() {
    platform().app.activateIgnoringOtherApps();
    updater->checkForUpdates();
}

void Controller::menuQuit() {
    quit();
}

} // namespace caplumina
