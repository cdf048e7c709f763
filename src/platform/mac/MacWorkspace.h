#pragma once
// Links on macOS through NSWorkspace, and the System Settings pane where the
// user allows Caplumina to automate the TV app (Privacy & Security ›
// Automation).

#include "platform/Workspace.h"

namespace caplumina::mac {

class MacWorkspace final : public Workspace {
public:
    static constexpr const char* kAutomationSettingsURL =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Automation";

    bool openURL(const std::string& url) override;
    std::optional<std::string> automationSettingsURL() const override {
        return kAutomationSettingsURL;
    }
};

} // namespace caplumina::mac
