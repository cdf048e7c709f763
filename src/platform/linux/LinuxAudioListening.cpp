#include "platform/linux/LinuxAudioListening.h"

#include "platform/RunningApps.h"
#include "platform/linux/PulseAudioCapture.h"
#include "platform/linux/WebRtcSpeechDetector.h"

namespace caplumina {

std::unique_ptr<AudioCapture> LinuxAudioListening::openCapture() {
    // Asked on the listening thread: the bus may take its time to answer.
    return std::make_unique<PulseAudioCapture>(clock_, [this]() -> std::optional<int> {
        const std::vector<int> pids = players_.processIdentifiers(identity_);
        if (pids.empty())
            return std::nullopt;
        return pids.front();
    });
}

std::unique_ptr<SpeechDetector> LinuxAudioListening::makeDetector() {
    return std::make_unique<WebRtcSpeechDetector>();
}

} // namespace caplumina
