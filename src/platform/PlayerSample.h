#pragma once
// One reading of a media player that says its rate (an MPRIS player on Linux).

namespace caplumina {

struct PlayerSample {
    bool playing = false;
    double position = 0; // seconds, as reported
    double rate = 1;     // the player's Rate
    /// The position is the time of the video frame the player shows (mpv's
    /// time-pos), which it reaches up to half a frame before the sound.
    bool showsFrames = false;
    bool operator==(const PlayerSample&) const = default;
};

} // namespace caplumina
