/*
 * Answers an update check with a modal alert that names the installed version and points to the
 * package manager. It sets no buttons and ignores the alert's result, because no choice follows
 * from it.
 */
#include "ui/PackageManagedUpdater.h"

#include "platform/Dialogs.h"

namespace caplumina {

PackageManagedUpdater::PackageManagedUpdater(Dialogs& dialogs, std::string installedVersion)
    : dialogs_(dialogs), version_(std::move(installedVersion)) {}

std::string PackageManagedUpdater::message(const std::string& installedVersion) {
    return "Caplumina " + installedVersion +
           " is installed.\n\nOn this system Caplumina is installed and updated by the package "
           "manager. Use it to look for a newer version.";
}

void PackageManagedUpdater::checkForUpdates() {
    Alert alert;
    alert.style = AlertStyle::Informational;
    alert.messageText = kTitle;
    alert.informativeText = message(version_);
    dialogs_.runModal(alert);
}

} // namespace caplumina
