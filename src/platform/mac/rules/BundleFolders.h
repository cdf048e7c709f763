#pragma once
// The folders of an application bundle, found from its executable's path:
//
//   Caplumina.app/Contents/MacOS/caplumina     the executable
//   Caplumina.app/Contents/Resources/          resources (mediaremote-adapter.pl)
//   Caplumina.app/Contents/Frameworks/         private frameworks (MediaRemoteAdapter.framework)
//
// A program run outside a bundle has neither folder, so the adapter reader
// reports that its helper is missing instead of looking in a random place.

#include <optional>
#include <string>

namespace caplumina::mac {

struct BundleFolders {
    std::string resources;
    std::string privateFrameworks;
};

/// The folders of the bundle whose executable is at `executablePath` (an
/// absolute path ".../<name>.app/Contents/MacOS/<file>"), or none when the
/// path does not lie in a bundle's MacOS folder.
std::optional<BundleFolders> bundleFolders(const std::string& executablePath);

} // namespace caplumina::mac
