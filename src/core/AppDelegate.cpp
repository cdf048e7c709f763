/*
 * Carries the program from launch to termination. The launch path is checked before the controller
 * is built, since its presence decides how the controller starts; a failed load is then reported
 * through errorLine_. Termination cancels the sync source.
 */
#include "core/AppDelegate.h"

#include "platform/Defaults.h"
#include "sync/SyncSource.h"

#include <cstdio>
#include <sys/stat.h>

namespace caplumina {

void writeStandardErrorLine(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

bool fileExistsAtPath(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

std::optional<std::string>
AppDelegate::launchSubtitlePath(const std::vector<std::string>& arguments,
                                const std::function<bool(const std::string&)>& exists) {
    if (arguments.size() >= 2 && exists(arguments[1]))
        return arguments[1];
    return std::nullopt;
}

void AppDelegate::applicationDidFinishLaunching(Platform& platform,
                                                const std::vector<std::string>& arguments) {
    const std::optional<std::string> path = launchSubtitlePath(arguments, fileExistsAtPath);
    controller = std::make_unique<Controller>(platform, path);
    // Hooked up after construction, which already starts the load: onLaunchFailure answers at once
    // for a failure that came earlier. The path is copied because the local one ends with this
    // call.
    if (path)
        controller->onLaunchFailure([this, p = *path](const std::string& reason) {
            errorLine_("caplumina: cannot load " + p + ": " + reason);
        });
    if (!platform.defaults.boolForKey("DidOnboard")) {
        // Stored before the window opens, so later launches skip it.
        platform.defaults.setBool("DidOnboard", true);
        controller->showOnboarding();
    }
}

void AppDelegate::applicationWillTerminate() {
    // Null when termination comes before the launch built a controller.
    if (controller)
        controller->sync->cancel();
}

} // namespace caplumina
