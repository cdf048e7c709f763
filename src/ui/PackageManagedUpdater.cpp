/*
 * Answers a check for updates with one modal alert and no lookup. The executable's path decides
 * between two texts: updates come from the package manager, or the program should be updated where
 * it came from.
 */
#include "ui/PackageManagedUpdater.h"

#include "platform/Dialogs.h"

namespace caplumina {

PackageManagedUpdater::PackageManagedUpdater(Dialogs& dialogs, std::string installedVersion,
                                             std::string executablePath)
    : dialogs_(dialogs), version_(std::move(installedVersion)),
      executable_(std::move(executablePath)) {}

bool PackageManagedUpdater::inPackagedLocation(const std::string& executablePath) {
    // rfind() with position 0 can match only at the start, which makes this a prefix test.
    const auto under = [&](const char* prefix) { return executablePath.rfind(prefix, 0) == 0; };
    // The closing slashes keep whole folder names apart: "/usr/bin/x" passes, while
    // "/usr/local/bin/x" and "/usrx/y" do not.
    return (under("/usr/") && !under("/usr/local/")) || under("/app/") || under("/snap/");
}

std::string PackageManagedUpdater::notInstalledMessage(const std::string& version,
                                                       const std::string& folder) {
    return "Caplumina " + version + " runs from " + folder +
           ", not from a package of the system.\n\nUpdate it where it came from: for a build "
           "of the source code, get the newer source and build it again.";
}

std::string PackageManagedUpdater::message(const std::string& installedVersion) {
    return "Caplumina " + installedVersion +
           " is installed.\n\nOn this system Caplumina is installed and updated by the package "
           "manager. Use it to look for a newer version.";
}

void PackageManagedUpdater::checkForUpdates() {
    Alert alert;
    alert.style = AlertStyle::Informational;
    // An unknown path counts as installed, as there is no folder to name.
    if (executable_.empty() || inPackagedLocation(executable_)) {
        alert.messageText = kTitle;
        alert.informativeText = message(version_);
    } else {
        alert.messageText = kNotInstalledTitle;
        // Drops the file name: "/opt/c/app" gives "/opt/c". A path without a slash is kept whole,
        // since rfind() then returns npos.
        alert.informativeText =
            notInstalledMessage(version_, executable_.substr(0, executable_.rfind('/')));
    }
    dialogs_.runModal(alert);
}

} // namespace caplumina
