#pragma once
// Automation consent on Linux: any client of the session bus may ask an MPRIS
// player for its state, so consent is granted (0) whenever a player for the
// identity is on the bus, and the answer is "not running" (-600) otherwise.

#include "platform/AutomationConsent.h"

namespace caplumina {

namespace mpris {
class MprisBus;
}

class LinuxAutomationConsent final : public AutomationConsent {
public:
    explicit LinuxAutomationConsent(mpris::MprisBus& bus) : bus_(bus) {}

    std::optional<int> determinePermission(const std::string& identity, bool askUser) override;

private:
    mpris::MprisBus& bus_;
};

} // namespace caplumina
