#pragma once
// The speech detector of the WebRTC audio-processing library (Debian's
// libwebrtc-audio-processing): its voice detection on 10 ms frames.

#include "platform/SpeechDetector.h"

#include <memory>

namespace webrtc {
class AudioProcessing;
class AudioFrame;
} // namespace webrtc

namespace caplumina {

class WebRtcSpeechDetector final : public SpeechDetector {
public:
    WebRtcSpeechDetector();
    ~WebRtcSpeechDetector() override;
    bool isSpeech(const float* frame) override;

private:
    std::unique_ptr<webrtc::AudioProcessing> apm_;
    std::unique_ptr<webrtc::AudioFrame> frame_;
};

} // namespace caplumina
