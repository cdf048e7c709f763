#pragma once
// Synthetic episodes for the alignment tests: who speaks when, what a
// detector hears of it at each playback position, and the cues of a subtitle
// file that was shifted and scaled against the video.

#include "audiosync/SpeechTrack.h"
#include "platform/SpeechDetector.h"
#include "subtitles/Cue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace caplumina::test {

/// Speech of 0.8–4 s separated by 0.2–3 s of quiet, from 0 to `seconds`.
inline std::vector<SpeechInterval> randomSpeech(unsigned seed, double seconds) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> talk(0.8, 4.0), quiet(0.2, 3.0);
    std::vector<SpeechInterval> out;
    for (double t = quiet(rng); t < seconds;) {
        const double end = t + talk(rng);
        out.push_back({t, end});
        t = end + quiet(rng);
    }
    return out;
}

/// The cues of a file timed as subtitle = video time × rate + offset.
inline std::vector<Cue> cuesFor(const std::vector<SpeechInterval>& speech, double rate,
                                double offset) {
    std::vector<Cue> cues;
    for (const SpeechInterval& s : speech)
        cues.push_back({s.start * rate + offset, s.end * rate + offset, "Someone says something."});
    return cues;
}

/// The cues as a SubRip file.
inline std::string srtOf(const std::vector<Cue>& cues) {
    std::string out;
    const auto stamp = [](double t) {
        const auto ms = static_cast<long long>(std::llround(t * 1000));
        char b[32];
        std::snprintf(b, sizeof b, "%02lld:%02lld:%02lld,%03lld", ms / 3600000, ms / 60000 % 60,
                      ms / 1000 % 60, ms % 1000);
        return std::string(b);
    };
    for (std::size_t i = 0; i < cues.size(); ++i)
        out += std::to_string(i + 1) + "\n" + stamp(cues[i].start) + " --> " + stamp(cues[i].end) +
               "\n" + cues[i].text.str() + "\n\n";
    return out;
}

/// Hears "speech" wherever a frame has any energy: for sound made of tones and silence.
class EnergyDetector final : public SpeechDetector {
public:
    bool isSpeech(const float* frame) override {
        double e = 0;
        for (int i = 0; i < kFrameSamples; ++i)
            e += static_cast<double>(frame[i]) * frame[i];
        return e > 1e-3;
    }
};

/// The sound at `t` seconds into playing from `position`: a 1 kHz tone where someone speaks.
inline float toneAt(const std::vector<SpeechInterval>& speech, double position, double t) {
    const bool on = std::any_of(speech.begin(), speech.end(), [&](const SpeechInterval& s) {
        return position >= s.start && position < s.end;
    });
    return on ? static_cast<float>(0.3 * std::sin(2 * 3.141592653589793 * 1000 * t)) : 0.0f;
}

struct Hearing {
    double from = 0;      // playback position where listening starts
    double seconds = 0;   // how long it listens
    double flips = 0.05;  // share of frames the detector gets wrong
    double jitter = 0.06; // seconds by which it misplaces each speech edge, at most
    double missed = 0;    // share of speech frames it also misses (under music, say)
    double shortBy = 0;   // seconds by which heard speech ends before its cue, at most
};

/// What a detector reports while the video plays from `h.from` for `h.seconds`.
inline SpeechTrack hear(const std::vector<SpeechInterval>& speech, const Hearing& h,
                        unsigned seed = 7) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> edge(-h.jitter, h.jitter), unit(0, 1);
    std::vector<SpeechInterval> heardSpeech;
    for (const SpeechInterval& s : speech) {
        SpeechInterval heard{s.start + edge(rng), s.end + edge(rng)};
        if (h.shortBy > 0)
            heard.end = std::max(heard.start + 0.2, heard.end - h.shortBy * unit(rng));
        heardSpeech.push_back(heard);
    }
    SpeechTrack track;
    const auto frames = static_cast<long>(h.seconds / kSpeechFrameSeconds);
    std::size_t k = 0;
    for (long i = 0; i < frames; ++i) {
        const double p = h.from + static_cast<double>(i) * kSpeechFrameSeconds;
        while (k < heardSpeech.size() && heardSpeech[k].end <= p)
            ++k;
        bool speaking = k < heardSpeech.size() && heardSpeech[k].start <= p;
        if (unit(rng) < h.flips)
            speaking = !speaking;
        else if (speaking && h.missed > 0 && unit(rng) < h.missed)
            speaking = false;
        track.push_back({p, speaking});
    }
    return track;
}

} // namespace caplumina::test
