#pragma once
// The program's playback source and the OS services behind it: the fused
// source over the poller and the now-playing reader. The build picks the
// OS's implementation (app/<os>/PlaybackSource.cpp): on Linux the chosen
// MPRIS player answers both; on macOS osascript asks the TV app and the
// MediaRemote adapter in the bundle streams the system's now-playing state.

#include "platform/posix/ChildProcess.h"
#include "platform/qt/QtNativeHooks.h"
#include "ui/PlatformTexts.h"

#include <memory>

namespace caplumina {

class AudioListening;
class Clock;
class LoginItem;
class Defaults;
class PlayerDirectory;
class SyncSource;
class Steering;

class PlaybackSource {
public:
    /// Reads the settings it needs; build it before any thread starts and
    /// keep it alive for as long as any source it made.
    PlaybackSource(Clock& clock, const Defaults& defaults);
    ~PlaybackSource();
    PlaybackSource(const PlaybackSource&) = delete;
    PlaybackSource& operator=(const PlaybackSource&) = delete;

    std::unique_ptr<SyncSource> makeSource();
    /// Steering the followed player (seek, pause, play) on a thread of its own.
    std::unique_ptr<Steering> makeSteering();
    /// The players the user may choose to follow, for the preferences window.
    PlayerDirectory& playerDirectory();
    /// The user-facing texts, naming the followed player where there is a choice.
    const PlatformTexts& texts() const;
    /// Listening to the followed player, for sync to audio; none where the
    /// OS layer cannot hear it.
    AudioListening* audioListening();

private:
    struct Services;
    Clock& clock_;
    std::unique_ptr<Services> services_;
    PosixProcessLauncher launcher_;
};

// What the OS layer does beyond Qt for this program (app/<os>/NativeHooks.cpp).

QtNativeHooks nativeHooks();
/// Prepares the display connection before Qt starts (a Wayland session runs
/// the program on XWayland where it can); endDisplaySessionSetup() after the
/// QApplication is built takes back what only that connection was to see.
void prepareDisplaySession();
void endDisplaySessionSetup();
/// Starting the program at login, where this OS offers it.
std::unique_ptr<LoginItem> makeLoginItem();
/// The texts of renders and previews, which follow no player.
PlatformTexts sceneTexts();

} // namespace caplumina
