/*
 * Scales each frame of float samples to 16-bit PCM, runs it through the WebRTC audio processing
 * and returns that library's voice decision. The constructor fixes the mono format of a single
 * audio frame, which every call refills without a lock, so calls on one object must not overlap.
 */
#include "platform/linux/WebRtcSpeechDetector.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

namespace caplumina {

WebRtcSpeechDetector::WebRtcSpeechDetector()
    : apm_(webrtc::AudioProcessing::Create()), frame_(std::make_unique<webrtc::AudioFrame>()) {
    if (!apm_)
        throw std::runtime_error("the WebRTC audio processing could not be created");
    apm_->voice_detection()->Enable(true);
    // Speech under music and effects is what matters; a low likelihood keeps
    // the detector from calling every loud stretch speech.
    apm_->voice_detection()->set_likelihood(webrtc::VoiceDetection::kLowLikelihood);
    apm_->voice_detection()->set_frame_size_ms(10);
    frame_->sample_rate_hz_ = kSampleRate;
    frame_->num_channels_ = 1;
    frame_->samples_per_channel_ = kFrameSamples;
}

WebRtcSpeechDetector::~WebRtcSpeechDetector() = default;

bool WebRtcSpeechDetector::isSpeech(const float* frame) {
    for (int i = 0; i < kFrameSamples; ++i) {
        // Clamping comes before scaling: a sample of 1.2 becomes 32767, where 39320 would not fit
        // in 16 bits.
        const float s = std::clamp(frame[i], -1.0f, 1.0f);
        frame_->data_[i] = static_cast<int16_t>(std::lrint(s * 32767.0f));
    }
    frame_->samples_per_channel_ = kFrameSamples;
    // stream_has_voice() reports on the frame processed last, so this has to run first; a failed
    // frame counts as no speech.
    if (apm_->ProcessStream(frame_.get()) != webrtc::AudioProcessing::kNoError)
        return false;
    return apm_->voice_detection()->stream_has_voice();
}

} // namespace caplumina
