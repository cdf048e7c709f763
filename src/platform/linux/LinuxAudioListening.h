#pragma once
// Listening on Linux: PulseAudio capture of the followed MPRIS player (found
// by the process id the bus reports for it) and the WebRTC voice detector.

#include "platform/AudioCapture.h"

#include <string>

namespace caplumina {

class Clock;
class RunningApps;

class LinuxAudioListening final : public AudioListening {
public:
    /// `players` and `identity` say which player is followed (as for the poller).
    LinuxAudioListening(const Clock& clock, const RunningApps& players, std::string identity)
        : clock_(clock), players_(players), identity_(std::move(identity)) {}

    std::unique_ptr<AudioCapture> openCapture() override;
    std::unique_ptr<SpeechDetector> makeDetector() override;

private:
    const Clock& clock_;
    const RunningApps& players_;
    std::string identity_;
};

} // namespace caplumina
