/*
 * Judges whether a frame's voice-band level rises above the recent background. Samples pass
 * through four chained filters, whose mean energy in decibels joins a ring of past levels; a low
 * quantile of that ring is the floor to beat. Filter memory and ring persist between calls, so
 * frames must come in order.
 */
#include "audiosync/SpeechGate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace caplumina {

namespace {
constexpr double kRate = 16000;
constexpr std::size_t kHistoryFrames = 400; // four seconds
constexpr double kFloorQuantile = 0.10;
constexpr double kRiseDb = 6;
constexpr double kSilenceDb = -70; // below this nothing counts, whatever the floor
} // namespace

// Robert Bristow-Johnson's cookbook filters, Q = 1/sqrt(2).
SpeechGate::Biquad SpeechGate::highPass(double hz) {
    const double w = 2 * std::numbers::pi * hz / kRate, alpha = std::sin(w) / std::sqrt(2.0);
    const double c = std::cos(w), a0 = 1 + alpha;
    return {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
}

SpeechGate::Biquad SpeechGate::lowPass(double hz) {
    const double w = 2 * std::numbers::pi * hz / kRate, alpha = std::sin(w) / std::sqrt(2.0);
    const double c = std::cos(w), a0 = 1 + alpha;
    return {(1 - c) / 2 / a0, (1 - c) / a0, (1 - c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
}

double SpeechGate::Biquad::step(double x) {
    const double y = b0 * x + z1;
    // z1 takes the old z2, so it must be updated before z2 is overwritten.
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
}

bool SpeechGate::standsOut(const float* frame) {
    double energy = 0;
    for (int i = 0; i < kFrameSamples; ++i) {
        const double y = low2_.step(low_.step(high2_.step(high_.step(frame[i]))));
        energy += y * y;
    }
    // The added 1e-12 keeps a frame of zeros finite, at -120 dB.
    last_ = 10 * std::log10(energy / kFrameSamples + 1e-12);

    if (history_.size() < kHistoryFrames)
        history_.push_back(last_);
    else
        history_[next_] = last_;
    next_ = (next_ + 1) % kHistoryFrames;

    std::vector<double> sorted = history_;
    // With 400 levels k is 40, the 41st lowest. Below ten levels it is 0, the minimum, so the very
    // first frame is its own floor and cannot stand out.
    const auto k = static_cast<std::ptrdiff_t>(kFloorQuantile * static_cast<double>(sorted.size()));
    std::nth_element(sorted.begin(), sorted.begin() + k, sorted.end());
    const double floor = sorted[static_cast<std::size_t>(k)];
    return last_ > kSilenceDb && last_ >= floor + kRiseDb;
}

} // namespace caplumina
