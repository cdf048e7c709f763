#pragma once
// A check that what a voice detector calls speech stands out of the sound
// around it. Voice detectors take music for speech; speech mixed over music
// or noise still lifts the energy of the voice band (300–3400 Hz) above its
// level of the last seconds, while the music on its own mostly stays there.
// Portable: plain filters on 16 kHz mono frames of 10 ms.

#include "platform/SpeechDetector.h"

#include <cstddef>
#include <vector>

namespace caplumina {

class SpeechGate {
public:
    static constexpr int kFrameSamples = SpeechDetector::kFrameSamples;

    /// True when the frame's voice-band level lies `kRiseDb` or more above
    /// the recent floor (a low percentile of the last two seconds).
    bool standsOut(const float* frame);

    /// The frame's voice-band level in dB, as last measured.
    double lastLevel() const { return last_; }

private:
    struct Biquad {
        double b0, b1, b2, a1, a2;
        double z1 = 0, z2 = 0;
        double step(double x);
    };
    static Biquad highPass(double hz);
    static Biquad lowPass(double hz);

    Biquad high_ = highPass(300), high2_ = highPass(300);
    Biquad low_ = lowPass(3400), low2_ = lowPass(3400);
    std::vector<double> history_; // levels of the last frames, oldest first
    std::size_t next_ = 0;
    double last_ = -120;
};

/// A voice detector whose verdicts must also stand out of the sound around.
class GatedSpeechDetector final : public SpeechDetector {
public:
    explicit GatedSpeechDetector(SpeechDetector& voice) : voice_(voice) {}
    bool isSpeech(const float* frame) override {
        const bool loud = gate_.standsOut(frame); // every frame feeds the floor
        return voice_.isSpeech(frame) && loud;
    }

private:
    SpeechDetector& voice_;
    SpeechGate gate_;
};

} // namespace caplumina
