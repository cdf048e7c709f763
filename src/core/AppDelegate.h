#pragma once
// Launch and termination: picks the launch subtitle, builds the one
// controller, opens the welcome window at the first launch.

#include "core/Controller.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace caplumina {

class AppDelegate {
public:
    /// The first argument after the program path, when something exists at that path.
    static std::optional<std::string>
    launchSubtitlePath(const std::vector<std::string>& arguments,
                       const std::function<bool(const std::string&)>& exists);

    void applicationDidFinishLaunching(Platform& platform,
                                       const std::vector<std::string>& arguments);
    void applicationWillTerminate();

    std::unique_ptr<Controller> controller;
};

/// True when the file system has an entry (file, folder or other) at `path`.
bool fileExistsAtPath(const std::string& path);

} // namespace caplumina
