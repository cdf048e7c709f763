// The speech detector on espeak-ng's speech, clean and under music or noise,
// and the whole offline chain: detect, then align to shifted, scaled cues.

#include "SpeechAudio.h"
#include "audiosync/AudioAligner.h"
#include "audiosync/CueSpeech.h"
#include "audiosync/SpeechGate.h"
#include "core/Controller.h"
#include "platform/linux/WebRtcSpeechDetector.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

namespace caplumina {
namespace {

using test::Background;
using test::makeSoundtrack;
using test::Soundtrack;

SpeechTrack detect(const Soundtrack& st, double from) {
    WebRtcSpeechDetector voice;
    GatedSpeechDetector detector(voice);
    SpeechTrack heard;
    const std::size_t n = st.samples.size() / SpeechDetector::kFrameSamples;
    for (std::size_t i = 0; i < n; ++i) {
        const bool speech =
            detector.isSpeech(st.samples.data() + i * SpeechDetector::kFrameSamples);
        heard.push_back({from + static_cast<double>(i) * kSpeechFrameSeconds, speech});
    }
    return heard;
}

struct FrameScore {
    double hit = 0;        // share of speech frames heard as speech
    double falseAlarm = 0; // share of other frames heard as speech
};

FrameScore score(const Soundtrack& st, const SpeechTrack& heard, double from) {
    double speech = 0, hits = 0, other = 0, alarms = 0;
    for (const SpeechFrame& f : heard) {
        const double t = f.position - from + kSpeechFrameSeconds / 2;
        const bool truth =
            std::any_of(st.speech.begin(), st.speech.end(),
                        [&](const SpeechInterval& s) { return t >= s.start && t < s.end; });
        (truth ? speech : other) += 1;
        if (f.speech)
            (truth ? hits : alarms) += 1;
    }
    return {hits / speech, alarms / other};
}

struct MixCase {
    const char* name;
    Background background;
    double snrDb;
    double minHit;
    double maxFalseAlarm;
    bool mustAlign; // otherwise a refusal will do, but never a wrong result
};

class SpeechDetection : public ::testing::TestWithParam<MixCase> {};

TEST_P(SpeechDetection, HearsTheVoiceAndAlignsTheCues) {
    const MixCase c = GetParam();
    const std::optional<Soundtrack> st = makeSoundtrack(3, 90, c.background, c.snrDb);
    if (!st)
        GTEST_SKIP() << "espeak-ng or sox could not make speech here";
    const double from = 240; // the soundtrack plays from 4:00 of the episode
    const SpeechTrack heard = detect(*st, from);
    const FrameScore s = score(*st, heard, from);
    std::printf("%s: speech frames heard %.3f, other frames heard as speech %.3f\n", c.name, s.hit,
                s.falseAlarm);
    EXPECT_GE(s.hit, c.minHit);
    EXPECT_LE(s.falseAlarm, c.maxFalseAlarm);

    // The file: episode time × 1.0427 + 3.21 s.
    std::vector<Cue> cues = st->cues;
    const double rate = 25 / 23.976, offset = 3.21;
    for (Cue& cue : cues) {
        cue.start = (cue.start + from) * rate + offset;
        cue.end = (cue.end + from) * rate + offset;
    }
    AlignmentOptions o;
    for (const auto& [r, label] : frameRatePresets())
        o.rates.push_back(r);
    const Alignment a = alignSpeech(heard, speechIntervals(cues), o);
    std::printf("%s: refusal %d rate %.5f offset %.3f r %.3f margin %.3f\n", c.name,
                static_cast<int>(a.refusal), a.rate, a.offset, a.correlation, a.margin);
    if (!c.mustAlign && !a.ok())
        return;
    ASSERT_TRUE(a.ok());
    EXPECT_DOUBLE_EQ(a.rate, rate);
    // The cue shown at the start of each line, in playback seconds from the line.
    for (std::size_t i = 0; i < cues.size(); ++i)
        EXPECT_NEAR((cues[i].start - a.offset) / a.rate, st->cues[i].start + from, 0.1) << i;
}

// The voice detector alone calls 85 % of the music speech; the gate keeps
// what stands out of it.
INSTANTIATE_TEST_SUITE_P(
    Mixes, SpeechDetection,
    ::testing::Values(MixCase{"clean", Background::None, 0, 0.85, 0.05, true},
                      MixCase{"noise_10dB", Background::Noise, 10, 0.5, 0.05, true},
                      MixCase{"music_10dB", Background::Music, 10, 0.5, 0.25, true},
                      MixCase{"noise_0dB", Background::Noise, 0, 0.25, 0.05, true},
                      MixCase{"music_0dB", Background::Music, 0, 0.25, 0.25, false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(SpeechDetection, SilenceAndMusicAloneAreRefused) {
    const auto n = static_cast<std::size_t>(60 * test::kAudioRate);
    Soundtrack silence{std::vector<float>(n, 0.0f), {}, {}};
    Soundtrack music{test::makeBackground(Background::Music, n, 5), {}, {}};
    for (float& x : music.samples)
        x *= 0.2f;
    const std::optional<Soundtrack> episode = makeSoundtrack(4, 90, Background::None, 0);
    if (!episode)
        GTEST_SKIP() << "espeak-ng or sox could not make speech here";
    AlignmentOptions o;
    for (const auto& [r, label] : frameRatePresets())
        o.rates.push_back(r);
    for (const Soundtrack* st : {&silence, &music}) {
        const Alignment a = alignSpeech(detect(*st, 30), speechIntervals(episode->cues), o);
        std::printf("refusal %d share %.3f r %.3f margin %.3f\n", static_cast<int>(a.refusal),
                    a.speechShare, a.correlation, a.margin);
        EXPECT_FALSE(a.ok());
    }
}

} // namespace
} // namespace caplumina
