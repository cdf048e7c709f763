#pragma once
// The platform's consent to automate another application.

#include <optional>
#include <string>

namespace caplumina {

namespace consent {
inline constexpr int Granted = 0;
inline constexpr int NotPermitted = -1743;
inline constexpr int ProcessNotFound = -600;
} // namespace consent

class AutomationConsent {
public:
    virtual ~AutomationConsent() = default;
    /// Whether this program may send the application with `identity` any
    /// event, asking the user when `askUser` is true: 0 granted, -1743 not
    /// permitted, -600 not running, other values otherwise. None when no
    /// target can be formed for the identity.
    virtual std::optional<int> determinePermission(const std::string& identity, bool askUser) = 0;
};

} // namespace caplumina
