#pragma once
// The program's folders on Linux, found from the executable's own location so
// that an installed program and one run from the build tree work alike:
//
//   <prefix>/bin/caplumina            the build tree: <build>/app/caplumina
//   <prefix>/share/caplumina/         resources      <build>/share/caplumina/
//   <prefix>/lib/caplumina/           helpers        <build>/lib/caplumina/
//
// Resources hold "mediaremote-adapter.pl"; the helper folder holds
// "MediaRemoteAdapter.framework/caplumina-nowplaying". Both folders sit one
// level above the executable's folder, so the build mirrors the install layout.

#include "platform/AppPaths.h"

#include <string>

namespace caplumina {

class LinuxAppPaths final : public AppPaths {
public:
    /// Folders of the running executable (/proc/self/exe).
    LinuxAppPaths();
    /// Folders of the executable at `executablePath`.
    explicit LinuxAppPaths(std::string executablePath);

    /// <exe folder>/../share/caplumina, when it exists.
    std::optional<std::string> resourceFolder() const override;
    /// <exe folder>/../lib/caplumina, when it exists.
    std::optional<std::string> privateFrameworksFolder() const override;

private:
    std::optional<std::string> existingFolder(const char* relative) const;
    std::string executable_;
};

} // namespace caplumina
