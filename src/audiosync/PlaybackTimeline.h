#pragma once
// The playback positions the sync source reported, by uptime, so that audio
// heard on another thread can be keyed to the position it played at. The
// main thread notes each tick's snapshot; the listening thread looks up.

#include "audiosync/SpeechTrack.h"

#include <deque>
#include <mutex>
#include <optional>

namespace caplumina {

class PlaybackTimeline {
public:
    enum class Answer {
        Known,   // `position` holds
        Later,   // ask again after the next note
        Unknown, // paused, stopped, or a seek in between: the audio maps nowhere
    };
    struct Lookup {
        Answer answer = Answer::Later;
        double position = 0;
    };

    /// What the source said at uptime `now`. Main thread.
    void note(double now, std::optional<double> position, bool playing);
    /// The position that played at uptime `at`. Any thread.
    Lookup positionAt(double at) const;

private:
    struct Note {
        double uptime;
        std::optional<double> position;
        bool playing;
    };
    mutable std::mutex mutex_;
    std::deque<Note> notes_; // the last minute, oldest first
};

/// `heard` with each run of frames heard one after another (each 10 ms of
/// playback, within 3 ms, after the one before) put on one straight line,
/// a frame per 10 ms, through the middle of the run's positions. The sound
/// plays at the player's own pace, while the position the sync source reports
/// may slew, by 0.3 % of the time played, as it lets go of a lead over the
/// player's readings: on the line that slew becomes an offset, which the
/// alignment finds, rather than a drift that reads as another rate.
SpeechTrack keyedInRuns(const SpeechTrack& heard);

} // namespace caplumina
