#pragma once
// The Linux services behind the playback source, in one place with the right
// lifetimes: the player identity from the "PlayerName" setting and the texts
// that name it, one MprisBus
// shared by the poll answers, the running-players lookup and the consent check
// (so they follow one player), the program's folders, and the X11 window list
// with the screens in the same units.
//
// For the program (the poller's identity and the reader's target are both
// identity()):
//
//     LinuxPlayerServices players(defaults);       // before any thread starts
//     FusedSync sync({clock, players.scriptRunner(), players.runningApps(),
//                     players.automationConsent(), players.appPaths(), launcher,
//                     players.windowList(), players.screens()},
//                    {.tvIdentity = players.identity(), .pollPause = players.PollPause},
//                    {.targetBundleID = players.identity()});
//
// It must outlive the playback source (whose poller thread uses the bus).

#include "platform/linux/LinuxAppPaths.h"
#include "platform/linux/LinuxAutomationConsent.h"
#include "platform/linux/LinuxPlayerDirectory.h"
#include "platform/linux/MprisBus.h"
#include "platform/linux/MprisPlayerControl.h"
#include "platform/linux/MprisRunningApps.h"
#include "platform/linux/MprisScriptRunner.h"
#include "platform/linux/X11Display.h"
#include "platform/linux/X11Screens.h"
#include "platform/linux/X11WindowList.h"
#include "platform/posix/StderrLog.h"
#include "ui/PlatformTexts.h"

#include <optional>
#include <string>

namespace caplumina {

class Defaults;

/// The player name the texts use for `identity`: none for mpris::AnyPlayer.
std::optional<std::string> textsPlayerName(const std::string& identity);

class LinuxPlayerServices {
public:
    /// Reads "PlayerName" and hands the identity to the now-playing helper
    /// through the environment, so call it before any thread starts.
    explicit LinuxPlayerServices(const Defaults& defaults);

    /// The longest pause between the poller's questions: the poll hears no
    /// signals, so a pause, a seek or a new rate shows within it. The playback
    /// model asks sooner where a reading tells more (just after a stepping
    /// position's predicted step, PlaybackModel::nextReadAt()).
    static constexpr double PollPause = 0.3;

    /// The player identity: the setting ("mpv"), or "*" for the one playing.
    const std::string& identity() const { return identity_; }
    /// The user-facing texts, naming the player of identity().
    const PlatformTexts& texts() const { return texts_; }
    /// The bus name of the player followed last ("org.mpris.MediaPlayer2.mpv"),
    /// for showing which player counts; none before the first choice.
    std::optional<std::string> followedPlayer() const { return bus_.lastChoice(); }

    /// The players on the bus and the one followed, for the preferences window.
    PlayerDirectory& playerDirectory() { return directory_; }
    ScriptRunner& scriptRunner() { return runner_; }
    /// Steering the followed player; for the steering thread alone.
    PlayerControl& playerControl() { return control_; }
    RunningApps& runningApps() { return apps_; }
    AutomationConsent& automationConsent() { return consent_; }
    const AppPaths& appPaths() const { return paths_; }
    const WindowList& windowList() const { return windows_; }
    const Screens& screens() const { return screens_; }

private:
    std::string identity_;
    PlatformTexts texts_;
    StderrLog log_; // why the bus cannot be reached
    mpris::MprisBus bus_;
    MprisScriptRunner runner_;
    MprisPlayerControl control_;
    MprisRunningApps apps_;
    LinuxAutomationConsent consent_;
    LinuxAppPaths paths_;
    X11Display display_;
    X11WindowList windows_;
    X11Screens screens_;
    LinuxPlayerDirectory directory_;
};

} // namespace caplumina
