#pragma once
// Start at Login on macOS: the application itself as the Service Management
// framework's main app service (SMAppService.mainAppService, macOS 13), which
// the system lists under System Settings › General › Login Items. What the
// status means is decided in rules/LoginItemStatus.h.

#include "platform/LoginItem.h"

namespace caplumina::mac {

class MacLoginItem final : public LoginItem {
public:
    /// Available when the program runs from its application bundle.
    bool isAvailable() const override;
    bool isEnabled() const override;
    /// Registers or unregisters; when the system waits for the user's
    /// approval, opens the Login Items settings and says so in `error`.
    bool setEnabled(bool enabled, std::string& error) override;
};

} // namespace caplumina::mac
