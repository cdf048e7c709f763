#pragma once
// Automation consent on macOS: AEDeterminePermissionToAutomateTarget for the
// application with a bundle identifier, any event (class and id both the
// wildcard '****'). Asking the user blocks until they answer the system's
// prompt, so it runs on the poller's thread, never on the main one.

#include "platform/AutomationConsent.h"

namespace caplumina::mac {

class MacAutomationConsent final : public AutomationConsent {
public:
    /// The result as the system gives it (0 granted, -1743 not permitted,
    /// -600 not running, -1744 would need to ask); none when no Apple-event
    /// target can be made for the identity.
    std::optional<int> determinePermission(const std::string& identity, bool askUser) override;
};

} // namespace caplumina::mac
