#pragma once
// Launch and termination: picks the launch subtitle, builds the one
// controller, opens the welcome window at the first launch.

#include "core/Controller.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace caplumina {

/// Writes one line to standard error.
void writeStandardErrorLine(const std::string& line);

class AppDelegate {
public:
    /// `errorLine` receives the lines meant for standard error.
    explicit AppDelegate(std::function<void(const std::string&)> errorLine = writeStandardErrorLine)
        : errorLine_(std::move(errorLine)) {}

    /// The first argument after the program path, when something exists at that path.
    static std::optional<std::string>
    launchSubtitlePath(const std::vector<std::string>& arguments,
                       const std::function<bool(const std::string&)>& exists);

    /// Builds the controller; a launch path that cannot be loaded is also
    /// reported on standard error ("caplumina: cannot load PATH: REASON").
    void applicationDidFinishLaunching(Platform& platform,
                                       const std::vector<std::string>& arguments);
    void applicationWillTerminate();

    std::unique_ptr<Controller> controller;

private:
    std::function<void(const std::string&)> errorLine_;
};

/// True when the file system has an entry (file, folder or other) at `path`.
bool fileExistsAtPath(const std::string& path);

} // namespace caplumina
