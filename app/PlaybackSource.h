#pragma once
// The program's playback source and the Linux services behind it: the fused
// source over the poller (answered from the chosen MPRIS player) and the
// now-playing reader (the helper that streams that player's state).

#include "platform/linux/LinuxAudioListening.h"
#include "platform/linux/LinuxPlayerServices.h"
#include "platform/posix/ChildProcess.h"

#include <memory>

namespace caplumina {

class Clock;
class Defaults;
class SyncSource;

class PlaybackSource {
public:
    /// Reads the player setting; build it before any thread starts and keep
    /// it alive for as long as any source it made.
    PlaybackSource(Clock& clock, const Defaults& defaults);

    std::unique_ptr<SyncSource> makeSource();
    /// The players on the bus and the one followed, for the preferences window.
    PlayerDirectory& playerDirectory() { return players_.playerDirectory(); }
    /// Listening to the followed player, for sync to audio.
    AudioListening& audioListening() { return audio_; }

private:
    Clock& clock_;
    LinuxPlayerServices players_;
    PosixProcessLauncher launcher_;
    LinuxAudioListening audio_{clock_, players_.runningApps(), players_.identity()};
};

} // namespace caplumina
