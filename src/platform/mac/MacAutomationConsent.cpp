/*
 * Wraps a bundle identifier in a temporary Apple-event target, asks the system about automating it
 * and hands back the raw status, disposing of the target on every way out.
 */
#include "platform/mac/MacAutomationConsent.h"

#include <CoreServices/CoreServices.h>

namespace caplumina::mac {

namespace {

/// An Apple-event descriptor that is disposed of once.
struct Descriptor {
    // Starting as a null descriptor keeps the destructor's dispose call valid even when
    // AECreateDesc fails.
    AEDesc desc{typeNull, nullptr};
    ~Descriptor() { AEDisposeDesc(&desc); }
};

} // namespace

std::optional<int> MacAutomationConsent::determinePermission(const std::string& identity,
                                                             bool askUser) {
    if (identity.empty())
        return std::nullopt;
    Descriptor target;
    if (AECreateDesc(typeApplicationBundleID, identity.data(), static_cast<::Size>(identity.size()),
                     &target.desc) != noErr)
        return std::nullopt;
    const OSStatus status =
        AEDeterminePermissionToAutomateTarget(&target.desc, typeWildCard, typeWildCard, askUser);
    return static_cast<int>(status);
}

} // namespace caplumina::mac
