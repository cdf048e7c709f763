/*
 * Maps the service's raw status to an enum, then derives the check box state and the user's
 * message from it. A change is judged by the status read afterwards; the framework's error text
 * only words a failure that this status shows.
 */
#include "platform/mac/rules/LoginItemStatus.h"

namespace caplumina::mac {

LoginServiceStatus loginServiceStatus(long raw) {
    switch (raw) {
    case 0:
        return LoginServiceStatus::NotRegistered;
    case 1:
        return LoginServiceStatus::Enabled;
    case 2:
        return LoginServiceStatus::RequiresApproval;
    default:
        return LoginServiceStatus::NotFound;
    }
}

bool loginItemShownEnabled(LoginServiceStatus status) {
    return status == LoginServiceStatus::Enabled || status == LoginServiceStatus::RequiresApproval;
}

std::optional<std::string> loginItemProblem(bool wanted, const std::string& frameworkError,
                                            LoginServiceStatus after) {
    if (wanted) {
        if (after == LoginServiceStatus::Enabled)
            return std::nullopt;
        // Registered, waiting for the user: it holds, but does nothing until allowed.
        if (after == LoginServiceStatus::RequiresApproval)
            return std::string("allow Caplumina in System Settings › General › Login Items");
        if (after == LoginServiceStatus::NotFound)
            return std::string("only the program in its application bundle can start at login");
        // Only NotRegistered gets here, so registering had no effect.
        return frameworkError.empty() ? std::string("the system did not register it")
                                      : frameworkError;
    }
    // RequiresApproval still counts as registered, so unregistering that ends in status 2 is
    // reported, while NotRegistered and NotFound both succeed even with a non-empty
    // frameworkError.
    if (!loginItemShownEnabled(after))
        return std::nullopt;
    return frameworkError.empty() ? std::string("the system did not unregister it")
                                  : frameworkError;
}

} // namespace caplumina::mac
