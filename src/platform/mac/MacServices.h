#pragma once
// The macOS services behind the playback source, in one place with the
// right lifetimes: osascript as the script runner, the running applications,
// automation consent, the bundle's folders, and the window list with the
// screens for the full-screen test. The TV app is "com.apple.TV" for the
// poller and the reader alike (their defaults).
//
// It must outlive the playback source (whose threads use it).

#include "platform/mac/MacAppPaths.h"
#include "platform/mac/MacAutomationConsent.h"
#include "platform/mac/MacRunningApps.h"
#include "platform/mac/MacScreens.h"
#include "platform/mac/MacWindowList.h"
#include "platform/posix/ProcessScriptRunner.h"

namespace caplumina::mac {

class MacServices {
public:
    ScriptRunner& scriptRunner() { return runner_; }
    RunningApps& runningApps() { return apps_; }
    AutomationConsent& automationConsent() { return consent_; }
    const AppPaths& appPaths() const { return paths_; }
    const WindowList& windowList() const { return windows_; }
    const Screens& screens() const { return screens_; }

private:
    ProcessScriptRunner runner_{"/usr/bin/osascript"};
    MacRunningApps apps_;
    MacAutomationConsent consent_;
    MacAppPaths paths_;
    MacWindowList windows_;
    MacScreens screens_;
};

} // namespace caplumina::mac
