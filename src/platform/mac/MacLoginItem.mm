#include "platform/mac/MacLoginItem.h"

#include "platform/mac/rules/LoginItemStatus.h"

#import <Foundation/Foundation.h>
#import <ServiceManagement/ServiceManagement.h>

namespace caplumina::mac {

namespace {

LoginServiceStatus currentStatus() {
    return loginServiceStatus(static_cast<long>(SMAppService.mainAppService.status));
}

} // namespace

bool MacLoginItem::isAvailable() const {
    // Not the service's status: macOS 13 may report "not found" until the
    // first registration.
    return NSBundle.mainBundle.bundleIdentifier != nil;
}

bool MacLoginItem::isEnabled() const {
    return loginItemShownEnabled(currentStatus());
}

bool MacLoginItem::setEnabled(bool enabled, std::string& error) {
    SMAppService* service = SMAppService.mainAppService;
    NSError* failure = nil;
    const BOOL done = enabled ? [service registerAndReturnError:&failure]
                              : [service unregisterAndReturnError:&failure];
    std::string frameworkError;
    if (!done && failure && failure.localizedDescription.UTF8String)
        frameworkError = failure.localizedDescription.UTF8String;
    const LoginServiceStatus after = currentStatus();
    if (enabled && after == LoginServiceStatus::RequiresApproval)
        [SMAppService openSystemSettingsLoginItems];
    const std::optional<std::string> problem = loginItemProblem(enabled, frameworkError, after);
    if (!problem)
        return true;
    error = *problem;
    return false;
}

} // namespace caplumina::mac
