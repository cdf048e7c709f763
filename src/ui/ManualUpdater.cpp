/*
 * Answers an update check with one modal alert built from the version and address given at
 * construction. Whether the address is empty decides three things together: the sentence about the
 * page, the two named buttons, and whether the first button opens anything.
 */
#include "ui/ManualUpdater.h"

#include "platform/Dialogs.h"
#include "platform/Workspace.h"

namespace caplumina {

ManualUpdater::ManualUpdater(Dialogs& dialogs, Workspace& workspace, std::string installedVersion,
                             std::string releasesURL)
    : dialogs_(dialogs), workspace_(workspace), version_(std::move(installedVersion)),
      releasesURL_(std::move(releasesURL)) {}

std::string ManualUpdater::message(const std::string& installedVersion, bool hasReleasesPage) {
    std::string text = "Caplumina " + installedVersion +
                       " is installed.\n\nThis copy has no automatic updates and did not look "
                       "for a newer version. New versions come as a disk image: open it and "
                       "drag Caplumina to Applications, replacing this one.";
    if (hasReleasesPage)
        text += " The releases page lists every version.";
    return text;
}

void ManualUpdater::checkForUpdates() {
    Alert alert;
    alert.style = AlertStyle::Informational;
    alert.messageText = kTitle;
    alert.informativeText = message(version_, !releasesURL_.empty());
    if (!releasesURL_.empty())
        alert.buttons = {kOpenButton, kCloseButton};
    // Without a page the alert names no buttons, yet its result may still be the first button, so
    // the address is tested again before it is opened.
    if (dialogs_.runModal(alert) == alertFirstButtonReturn && !releasesURL_.empty())
        workspace_.openURL(releasesURL_);
}

} // namespace caplumina
