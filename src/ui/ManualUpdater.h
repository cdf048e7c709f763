#pragma once
// The update service of a program installed by hand from a disk image, with
// no update feed to ask: a user-initiated check says so plainly, names the
// installed version and, when the build knows where releases are published,
// offers to open that page. Nothing pretends to have looked for a newer
// version. An update framework with a feed would replace it behind Updater.

#include "platform/Updater.h"

#include <string>

namespace caplumina {

class Dialogs;
class Workspace;

class ManualUpdater final : public Updater {
public:
    /// `releasesURL` empty: no page to offer.
    ManualUpdater(Dialogs& dialogs, Workspace& workspace, std::string installedVersion,
                  std::string releasesURL);
    void checkForUpdates() override;

    static constexpr const char* kTitle = "Caplumina does not update itself";
    static constexpr const char* kOpenButton = "Open Releases Page";
    static constexpr const char* kCloseButton = "OK";
    /// The alert's text for the installed version, with or without a page to offer.
    static std::string message(const std::string& installedVersion, bool hasReleasesPage);

private:
    Dialogs& dialogs_;
    Workspace& workspace_;
    std::string version_;
    std::string releasesURL_;
};

} // namespace caplumina
