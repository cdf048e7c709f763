#pragma once
// The program's playback source and the OS services behind it: the fused
// source over the poller and the now-playing reader. The build picks the
// OS's implementation (app/<os>/PlaybackSource.cpp): on Linux the chosen
// MPRIS player answers both; on macOS osascript asks the TV app and the
// MediaRemote adapter in the bundle streams the system's now-playing state.

#include "platform/posix/ChildProcess.h"
#include "platform/qt/QtNativeHooks.h"

#include <memory>

namespace caplumina {

class Clock;
class Defaults;
class PlayerDirectory;
class SyncSource;

class PlaybackSource {
public:
    /// Reads the settings it needs; build it before any thread starts and
    /// keep it alive for as long as any source it made.
    PlaybackSource(Clock& clock, const Defaults& defaults);
    ~PlaybackSource();
    PlaybackSource(const PlaybackSource&) = delete;
    PlaybackSource& operator=(const PlaybackSource&) = delete;

    std::unique_ptr<SyncSource> makeSource();
    /// The players the user may choose to follow, for the preferences window.
    PlayerDirectory& playerDirectory();

private:
    struct Services;
    Clock& clock_;
    std::unique_ptr<Services> services_;
    PosixProcessLauncher launcher_;
};

/// What the OS layer does beyond Qt for this program (app/<os>/NativeHooks.cpp).
QtNativeHooks nativeHooks();

} // namespace caplumina
