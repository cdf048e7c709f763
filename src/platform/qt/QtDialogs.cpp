/*
 * Builds the Qt dialogs and views on request; an alert lives for one call, while a preferences
 * view passes to the caller, who owns it.
 */
#include "platform/qt/QtDialogs.h"

#include "platform/qt/QtAlertDialog.h"
#include "platform/qt/QtPreferencesView.h"
#include "platform/qt/QtSymbolImages.h"

namespace caplumina {

// The dialog is a local, destroyed once its result has been taken.
long QtDialogs::runModal(const Alert& alert) {
    QtAlertDialog dialog(alert);
    return dialog.runModal();
}

bool QtDialogs::hasSymbolImage(const std::string& name, double, FontWeight) const {
    // Drawn symbols scale to any size and weight.
    return hasDrawnSymbol(name);
}

std::unique_ptr<PreferencesView> QtDialogs::createPreferencesView(const PreferencesContent& content,
                                                                  PreferencesViewActions actions) {
    return std::make_unique<QtPreferencesView>(content, std::move(actions));
}

} // namespace caplumina
