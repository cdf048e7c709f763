#pragma once
// The update service where the system's package manager installs and
// updates programs (Linux distributions): a user-initiated check says so and
// names the installed version, instead of pretending to look for updates.

#include "platform/Updater.h"

#include <string>

namespace caplumina {

class Dialogs;

class PackageManagedUpdater final : public Updater {
public:
    PackageManagedUpdater(Dialogs& dialogs, std::string installedVersion);
    void checkForUpdates() override;

    static constexpr const char* kTitle = "Updates come from your package manager";
    /// The alert's text for the installed version.
    static std::string message(const std::string& installedVersion);

private:
    Dialogs& dialogs_;
    std::string version_;
};

} // namespace caplumina
