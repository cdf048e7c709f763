#pragma once
// A voice-activity detector: says of each 10 ms of audio whether someone speaks.

namespace caplumina {

class SpeechDetector {
public:
    static constexpr int kSampleRate = 16000; // Hz, mono
    static constexpr int kFrameSamples = 160; // 10 ms

    virtual ~SpeechDetector() = default;
    /// One frame of kFrameSamples samples in [-1, 1], in playing order; the
    /// detector may keep state from frame to frame.
    virtual bool isSpeech(const float* frame) = 0;
};

} // namespace caplumina
