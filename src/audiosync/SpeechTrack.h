#pragma once
// What listening produces: one verdict per 10 ms of heard audio, keyed to the
// playback position the player reported while that audio played.

#include <vector>

namespace caplumina {

/// The length of one audio frame, in seconds.
inline constexpr double kSpeechFrameSeconds = 0.01;

struct SpeechFrame {
    double position = 0; // playback position at the frame's start, seconds
    bool speech = false; // the detector heard speech in it
};

using SpeechTrack = std::vector<SpeechFrame>;

/// A stretch of subtitle time in which a cue says something is spoken.
struct SpeechInterval {
    double start = 0;
    double end = 0;
    bool operator==(const SpeechInterval&) const = default;
};

} // namespace caplumina
