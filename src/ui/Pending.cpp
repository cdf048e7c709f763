// Operations of the menu-bar and windows issue that are not built yet.
#include "core/Controller.h"

namespace caplumina {
void Controller::buildStatusItem() {}
// The status menu's table takes the addresses of the menu members defined here, so they need
// definitions for the program to link, even with empty bodies. Choosing such an entry calls the
// member and changes nothing.
void Controller::menuOpen() {}
void Controller::menuFontUp() {}
void Controller::menuFontDown() {}
void Controller::menuToggleBG() {}
void Controller::menuPrefs() {}
void Controller::menuCheckUpdates() {}
void Controller::menuGrantPermission() {}
void Controller::menuHowTo() {}
void Controller::menuAbout() {}
void Controller::menuQuit() {}
void Controller::menuOffsetM5() {}
void Controller::menuOffsetM1() {}
void Controller::menuOffsetP1() {}
void Controller::menuOffsetP5() {}
AttributedText Controller::onboardingBody() { return {}; }
void Controller::showOnboarding() {}
void Controller::presentPermissionAlert() {}
} // namespace caplumina
