#pragma once
// Start at Login on macOS is the main application registered with the
// Service Management framework (SMAppService.mainAppService, macOS 13). Its
// status, as the framework reports it, decides what the preferences window's
// check box shows and what a change reports.

#include <optional>
#include <string>

namespace caplumina::mac {

/// SMAppServiceStatus, by its values.
enum class LoginServiceStatus {
    NotRegistered = 0,
    Enabled = 1,
    RequiresApproval = 2, // registered; the user has not allowed it in Login Items
    NotFound = 3,         // the system finds no such service (the app is not in a bundle)
};

/// The status from the framework's raw value; an unknown value reads as not found.
LoginServiceStatus loginServiceStatus(long raw);

/// Whether the check box shows Start at Login as on: registered, approved or not yet.
bool loginItemShownEnabled(LoginServiceStatus status);

/// After asking to register (`wanted`) or unregister, with the framework's
/// error text when it refused (empty: none) and the status read afterwards:
/// none when the change holds, else what to tell the user.
std::optional<std::string> loginItemProblem(bool wanted, const std::string& frameworkError,
                                            LoginServiceStatus after);

} // namespace caplumina::mac
