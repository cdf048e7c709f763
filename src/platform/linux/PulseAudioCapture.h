#pragma once
// Listening through the PulseAudio API (served by PulseAudio and by PipeWire's
// pulse server): the monitor of the player's own sink input, found by the
// player's process id, or else the default output's monitor. Runs its own
// main loop on the thread that calls run(); only stop() is for other threads.

#include "platform/AudioCapture.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

struct pa_mainloop;

namespace caplumina {

class Clock;

class PulseAudioCapture final : public AudioCapture {
public:
    /// `playerPid` is asked on the listening thread (it may wait on the bus);
    /// `server` names a server other than the session's default (tests).
    PulseAudioCapture(const Clock& clock, std::function<std::optional<int>()> playerPid,
                      std::optional<std::string> server = std::nullopt);
    ~PulseAudioCapture() override;

    CaptureEnd run(CaptureSink& sink) override;
    void stop() override;

private:
    struct Session;
    const Clock& clock_;
    std::function<std::optional<int>()> playerPid_;
    std::optional<std::string> server_;
    std::atomic<bool> stopped_{false};
    std::mutex loopMutex_; // guards loop_ against stop() while run() ends
    pa_mainloop* loop_ = nullptr;
};

} // namespace caplumina
