/*
 * Builds test soundtracks whose speech times are known exactly, and writes them as WAV files.
 * makeSoundtrack speaks randomly chosen lines through espeak-ng and sox, places them between
 * random pauses and records each one's start and end as it goes. It then mixes in generated music
 * or noise at a requested level below the speech. The generators take explicit seeds, so the same
 * seed repeats the same choices. Both backgrounds are normalised to an RMS of 1, which the mixing
 * gain depends on.
 */
#include "SpeechAudio.h"

#include "platform/posix/ChildProcess.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <unistd.h>

namespace caplumina::test {

namespace {

// Lines are picked by index from a seeded generator, so reordering, adding or removing one changes
// the soundtrack that a given seed produces.
const std::array<const char*, 24> kLines{
    "Where were you last night?",
    "I told you already, I was at the station until midnight.",
    "That is not what your sister said.",
    "She was not there. She could not know.",
    "Then explain the ticket in your coat.",
    "Anyone could have put it there.",
    "We found your car near the river.",
    "I lent it to a friend on Tuesday.",
    "Which friend? Give me a name.",
    "You know I cannot do that.",
    "Listen to me carefully, this is your last chance.",
    "Fine. His name is Thomas, he works at the harbour.",
    "How long have you known him?",
    "Almost ten years. We grew up on the same street.",
    "And you trust him with your car?",
    "I trust him with my life.",
    "The weather is turning, we should head back before dark.",
    "Did you hear that noise outside?",
    "It is only the wind against the shutters.",
    "Bring the lamp and close the door behind you.",
    "Nobody has lived in this house for twenty years.",
    "Then who lit the fire in the kitchen?",
    "Stay close and do not say a word.",
    "Morning comes early in the valley.",
};

const std::array<const char*, 4> kVoices{"en", "en+f3", "en-us", "en+m3"};

std::vector<float> floatsFrom(const std::string& bytes) {
    // Trailing bytes that do not fill a whole float are dropped: 10 bytes give 2 floats. Copying
    // with memcpy avoids reading the string through a misaligned float pointer.
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

// Cuts the near-silence espeak-ng leaves at both ends.
std::vector<float> trimmed(std::vector<float> s) {
    constexpr float kFloor = 0.01f;
    const auto first =
        std::find_if(s.begin(), s.end(), [](float x) { return std::fabs(x) > kFloor; });
    // Searching from the back gives a reverse iterator whose base() is one past the last loud
    // sample, so that sample is kept. {0, 0.5, 0, 0.2, 0} becomes {0.5, 0, 0.2}; quiet stretches
    // inside remain.
    const auto last =
        std::find_if(s.rbegin(), s.rend(), [](float x) { return std::fabs(x) > kFloor; });
    if (first == s.end())
        return {};
    return std::vector<float>(first, last.base());
}

double rms(const std::vector<float>& s, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
}

// Scales to an RMS of 1, so individual samples may well exceed 1. Pure silence is left alone to
// avoid dividing by zero.
void normalise(std::vector<float>& s) {
    const double level = rms(s, 0, s.size());
    if (level > 0)
        for (float& x : s)
            x = static_cast<float>(x / level);
}

std::vector<float> music(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<float> out(n, 0.0f);
    const double beat = 0.5;                        // seconds, 120 beats a minute
    const std::array<int, 4> roots{48, 53, 55, 45}; // C, F, G, A minor: one bar each
    std::uniform_int_distribution<int> step(0, 7);
    const std::array<int, 8> scale{0, 2, 4, 5, 7, 9, 11, 12};
    std::uniform_real_distribution<double> unit(-1, 1);
    // Note 69 is 440 Hz and each 12 steps double it, so 81 is 880 Hz.
    const auto freq = [](double midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12); };
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kAudioRate;
        // The position in the tune comes from the sample's time alone. At t = 2.25 s, beatNo is 4
        // and inBeat 0.25, so the second bar's root, 53, applies.
        const auto beatNo = static_cast<long>(t / beat);
        const double inBeat = t - static_cast<double>(beatNo) * beat;
        const int root = roots[static_cast<std::size_t>((beatNo / 4) % 4)];
        double v = 0;
        for (int interval : {0, 4, 7}) // the chord, soft and sustained
            v += 0.15 * std::sin(2 * std::numbers::pi * freq(root + interval + 12) * t);
        // The melody: one note a beat, with a plucked envelope and overtones.
        std::mt19937 noteRng(static_cast<unsigned>(beatNo) * 7919u + seed);
        // The note generator is seeded afresh from the beat number for every sample, so all
        // samples of a beat draw the same note. Drawing from rng here would change the pitch on
        // each sample.
        const int note = root + 24 + scale[static_cast<std::size_t>(step(noteRng))];
        const double env = std::exp(-6 * inBeat);
        for (int h = 1; h <= 4; ++h)
            v += 0.35 * env / h * std::sin(2 * std::numbers::pi * freq(note) * h * t);
        // Drums: a kick on every beat, a noise snare on the off-beats.
        v += 0.6 * std::exp(-30 * inBeat) * std::sin(2 * std::numbers::pi * 60 * inBeat);
        // Beats count from 0, so the snare falls on the second and fourth of each bar. Only these
        // samples advance rng.
        if (beatNo % 2 == 1)
            v += 0.3 * std::exp(-25 * inBeat) * unit(rng);
        out[i] = static_cast<float>(v);
    }
    normalise(out);
    return out;
}

std::vector<float> pinkNoise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> white(0, 1);
    std::vector<float> out(n);
    // Paul Kellet's economy filter: white noise to a 1/f spectrum.
    double b0 = 0, b1 = 0, b2 = 0;
    // b0, b1 and b2 carry over from sample to sample; that memory is what lifts the low
    // frequencies, so samples must be made in order.
    for (float& x : out) {
        const double w = white(rng);
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        x = static_cast<float>(b0 + b1 + b2 + w * 0.1848);
    }
    normalise(out);
    return out;
}

} // namespace

// Runs espeak-ng into a temporary WAV, has sox convert it to raw 32-bit mono floats on standard
// output, and trims the ends. The "--" keeps text that starts with a dash from being read as an
// option.
std::optional<std::vector<float>> speak(const std::string& text, const std::string& voice) {
    char dir[] = "/tmp/caplumina-speak-XXXXXX";
    if (!mkdtemp(dir))
        return std::nullopt;
    const std::string wav = std::string(dir) + "/line.wav";
    std::optional<std::vector<float>> result;
    if (runCaptured("/usr/bin/espeak-ng", {"-v", voice, "-s", "165", "-w", wav, "--", text}, 30,
                    -1) &&
        std::filesystem::exists(wav)) {
        if (auto out = runCaptured("/usr/bin/sox",
                                   {wav, "-t", "raw", "-r", "16000", "-e", "floating-point", "-b",
                                    "32", "-c", "1", "-"},
                                   30, -1))
            result = trimmed(floatsFrom(out->out));
    }
    // Both success and failure of the tools pass through here, so the temporary folder is removed
    // either way.
    std::filesystem::remove_all(dir);
    // Audio that was nothing but near-silence counts as a failure, so callers never receive an
    // empty vector.
    if (result && result->empty())
        result.reset();
    return result;
}

std::vector<float> makeBackground(Background background, std::size_t samples, unsigned seed) {
    switch (background) {
    case Background::Music:
        return music(samples, seed);
    case Background::Noise:
        return pinkNoise(samples, seed);
    case Background::None:
        break;
    }
    return std::vector<float>(samples, 0.0f);
}

std::optional<Soundtrack> makeSoundtrack(unsigned seed, double seconds, Background background,
                                         double snrDb) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pause(0.3, 2.5);
    std::uniform_int_distribution<std::size_t> line(0, kLines.size() - 1);
    Soundtrack st;
    st.samples.assign(static_cast<std::size_t>(seconds * kAudioRate), 0.0f);
    // With the shortest and longest pause, the first line begins between 1.3 and 3.5 seconds in.
    double t = 1.0 + pause(rng);
    double speechEnergy = 0;
    std::size_t speechSamples = 0;
    while (true) {
        const std::size_t which = line(rng);
        const std::optional<std::vector<float>> voice =
            speak(kLines[which], kVoices[(which + seed) % kVoices.size()]);
        // One line that cannot be spoken gives up the whole soundtrack, since skipping it would
        // make the result differ from what the seed stands for.
        if (!voice)
            return std::nullopt;
        const auto begin = static_cast<std::size_t>(t * kAudioRate);
        // A line that would reach the end of the track is left out whole and ends the loop, so no
        // speech is cut off and no cue runs past the samples.
        if (begin + voice->size() >= st.samples.size())
            break;
        std::copy(voice->begin(), voice->end(), st.samples.begin() + static_cast<long>(begin));
        const double end = t + static_cast<double>(voice->size()) / kAudioRate;
        st.speech.push_back({t, end});
        st.cues.push_back({t, end, kLines[which]});
        const double level = rms(*voice, 0, voice->size());
        // The squared level times the length restores the line's sum of squares. Adding these up
        // gives one level for the speech alone, with the pauses left out.
        speechEnergy += level * level * static_cast<double>(voice->size());
        speechSamples += voice->size();
        t = end + pause(rng);
    }
    if (background != Background::None && speechSamples > 0) {
        const double speechLevel = std::sqrt(speechEnergy / static_cast<double>(speechSamples));
        // The background has an RMS of 1, so the gain is its final level. Speech at 0.1 with snrDb
        // 20 gives 0.1 / 10 = 0.01, and snrDb 0 makes both equally loud.
        const double gain = speechLevel / std::pow(10.0, snrDb / 20.0);
        const std::vector<float> bg = makeBackground(background, st.samples.size(), seed + 1);
        for (std::size_t i = 0; i < st.samples.size(); ++i)
            st.samples[i] += static_cast<float>(gain * bg[i]);
    }
    // Keep the mix clear of clipping.
    float peak = 0;
    for (float x : st.samples)
        peak = std::max(peak, std::fabs(x));
    // The finished mix is scaled as a whole, so the ratio of speech to background is unchanged. A
    // peak of 1.9 halves every sample; a mix already at or below 0.95 is not raised.
    if (peak > 0.95f)
        for (float& x : st.samples)
            x *= 0.95f / peak;
    return st;
}

bool writeWav(const std::string& path, const std::vector<float>& samples) {
    std::ofstream f(path, std::ios::binary);
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    const auto put32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    const auto put16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    // The RIFF size leaves out its own 8 bytes: 36 header bytes follow it before the samples.
    // 16000 samples make 32000 data bytes and a size of 32036.
    put32(36 + dataBytes);
    f.write("WAVEfmt ", 8);
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(kAudioRate);
    put32(kAudioRate * 2);
    put16(2);
    put16(16);
    f.write("data", 4);
    put32(dataBytes);
    // Clamping before scaling keeps the value within 16 bits: 1.0 becomes 32767, and 1.5 becomes
    // 32767 too instead of wrapping to a negative number.
    for (float x : samples)
        put16(static_cast<std::uint16_t>(
            static_cast<std::int16_t>(std::lrint(std::clamp(x, -1.0f, 1.0f) * 32767.0f))));
    // A stream stays failed after its first error, so this one check also covers a failed open.
    return static_cast<bool>(f);
}

} // namespace caplumina::test
