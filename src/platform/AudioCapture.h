#pragma once
// Hearing what the followed player plays: its own sound where the sound
// server can tell it apart, else everything the default output plays. One
// implementation per operating system (PulseAudio's API on Linux).

#include "platform/SpeechDetector.h"

#include <cstddef>
#include <memory>
#include <string>

namespace caplumina {

/// Receives the sound as it arrives, on the thread that runs the capture.
class CaptureSink {
public:
    virtual ~CaptureSink() = default;
    /// The stream is open: the player's own sound, or the whole output's.
    virtual void connected(bool playerStream) = 0;
    /// `count` mono samples at SpeechDetector::kSampleRate in [-1, 1]; the
    /// first of them left the speakers at uptime `playedAt` (seconds).
    virtual void audio(const float* samples, std::size_t count, double playedAt) = 0;
};

struct CaptureEnd {
    bool failed = false; // could not listen, or the stream broke off
    std::string reason;  // for the user, when failed
};

class AudioCapture {
public:
    virtual ~AudioCapture() = default;
    /// Listens on the calling thread until stop() is called or the stream
    /// ends (the player went away). Nothing is kept beyond what `sink` keeps.
    virtual CaptureEnd run(CaptureSink& sink) = 0;
    /// Makes run() return soon. Any thread, any number of times, also before run().
    virtual void stop() = 0;
};

/// What the platform offers for listening; none where it cannot listen.
class AudioListening {
public:
    virtual ~AudioListening() = default;
    /// A capture of the followed player's sound, not yet started.
    virtual std::unique_ptr<AudioCapture> openCapture() = 0;
    /// A fresh voice detector for one listening.
    virtual std::unique_ptr<SpeechDetector> makeDetector() = 0;
};

} // namespace caplumina
