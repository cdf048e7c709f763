#pragma once
// The update service where the system's package manager installs and
// updates programs (Linux distributions): a user-initiated check says so and
// names the installed version, instead of pretending to look for updates. A
// program run from elsewhere (a build tree, a copy in the home folder) hears
// that it is updated where it came from.

#include "platform/Updater.h"

#include <string>

namespace caplumina {

class Dialogs;

class PackageManagedUpdater final : public Updater {
public:
    /// `executablePath`: the running program's file (none: taken as installed).
    PackageManagedUpdater(Dialogs& dialogs, std::string installedVersion,
                          std::string executablePath = {});
    void checkForUpdates() override;

    static constexpr const char* kTitle = "Updates come from your package manager";
    static constexpr const char* kNotInstalledTitle = "Caplumina is not an installed package";
    /// The alert's text for the installed version.
    static std::string message(const std::string& installedVersion);
    /// The alert's text for a program run from `folder`, outside the system's packages.
    static std::string notInstalledMessage(const std::string& version, const std::string& folder);
    /// Whether a program at `executablePath` lies where the package managers
    /// put programs: under /usr (but not /usr/local, which is for programs
    /// built and installed by hand), or in a Flatpak (/app) or Snap (/snap).
    static bool inPackagedLocation(const std::string& executablePath);

private:
    Dialogs& dialogs_;
    std::string version_;
    std::string executable_;
};

} // namespace caplumina
