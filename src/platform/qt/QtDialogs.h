#pragma once
// Alerts and the preferences window on Qt Widgets.

#include "platform/Dialogs.h"

namespace caplumina {

class QtDialogs final : public Dialogs {
public:
    long runModal(const Alert& alert) override;
    bool hasSymbolImage(const std::string& name, double pointSize,
                        FontWeight weight) const override;
    std::unique_ptr<PreferencesView> createPreferencesView(const PreferencesContent& content,
                                                           PreferencesViewActions actions) override;
};

} // namespace caplumina
