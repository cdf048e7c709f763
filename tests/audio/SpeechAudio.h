#pragma once
// Generated soundtracks for the sync-to-audio tests and benchmark: espeak-ng
// speaking at known times, over music or noise at a chosen signal-to-noise
// ratio, at 16 kHz mono. Needs espeak-ng and sox on PATH's usual places.

#include "audiosync/SpeechTrack.h"
#include "subtitles/Cue.h"

#include <optional>
#include <string>
#include <vector>

namespace caplumina::test {

inline constexpr int kAudioRate = 16000;

/// espeak-ng saying `text` (voice `voice`, e.g. "en" or "en+f3"), resampled
/// by sox, with the silence it adds at both ends cut off; none when either
/// program fails.
std::optional<std::vector<float>> speak(const std::string& text, const std::string& voice);

enum class Background { None, Music, Noise };

struct Soundtrack {
    std::vector<float> samples;         // mixed, 16 kHz mono
    std::vector<SpeechInterval> speech; // where the voice speaks, in seconds
    std::vector<Cue> cues;              // one cue per spoken line, timed exactly
};

/// About `seconds` of lines spoken with pauses of 0.3–2.5 s between them,
/// chosen by `seed`; the background mixed in at `snrDb` (speech level over
/// its active stretches against the background's level); none when speech
/// could not be made.
std::optional<Soundtrack> makeSoundtrack(unsigned seed, double seconds, Background background,
                                         double snrDb);

/// A synthetic piece of music (chords, a melody and drums) or pink noise,
/// at unit RMS level.
std::vector<float> makeBackground(Background background, std::size_t samples, unsigned seed);

/// Writes 16-bit mono PCM WAV; false on failure.
bool writeWav(const std::string& path, const std::vector<float>& samples);

} // namespace caplumina::test
