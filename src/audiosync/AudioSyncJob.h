#pragma once
// One "sync to audio": listens to the player on a thread of its own, keys each
// 10 ms of sound to the playback position it played at, judges whether it
// holds speech, and aligns the speech heard to the cues until the answer is
// sure or the time is up. The main thread feeds it the playback positions
// (notePlayback) and reads its progress; neither ever waits on the other.

#include "audiosync/AudioAligner.h"
#include "audiosync/PlaybackTimeline.h"
#include "audiosync/SpeechTrack.h"
#include "core/StoppableThread.h"
#include "platform/AudioCapture.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace caplumina {

struct AudioSyncLimits {
    double firstTry = 20;         // seconds heard before the first alignment
    double tryEvery = 5;          // then again after every so many seconds
    double maxSeconds = 90;       // the last try before an answer must be given
    double refineSeconds = 180;   // listening on while a neighbouring preset still fits
    double stallSeconds = 15;     // nothing more heard this long (paused, stopped): settle
    double sureCorrelation = 0.5; // an earlier answer must be this clear ...
    double sureMargin = 0.3;      // ... and agree with the try before it

    /// An answer clear enough to apply before the time is up.
    bool clear(const Alignment& a) const {
        return a.ok() && a.correlation >= sureCorrelation && a.margin >= sureMargin;
    }
    /// An answer clear enough to stop listening: no neighbouring preset fits as well.
    bool sure(const Alignment& a) const { return clear(a) && a.fittingNeighbour == 0; }
};

/// What listening does with each try's alignment: the program's listening
/// and its benchmark both follow it. Until `maxSeconds` an answer is applied
/// once it is clear and agrees with the try before; at `maxSeconds` any
/// answer is. While a neighbouring preset still fits, listening goes on
/// (refining), taking a later clear answer that agrees with the one before,
/// until one is sure or `refineSeconds` are heard; then the last applied stands.
class AudioSyncDecision {
public:
    enum class Step {
        KeepListening,
        Apply,   // `answer()` is to be applied, listening goes on
        Settled, // `answer()` stands (ok, or the refusal)
    };
    explicit AudioSyncDecision(AudioSyncLimits limits) : limits_(limits) {}
    /// The alignment of a try after `heardSeconds`; `last`: listening has ended.
    Step next(const Alignment& a, double heardSeconds, bool last);
    const Alignment& answer() const { return answer_; }

private:
    AudioSyncLimits limits_;
    std::optional<Alignment> previous_;
    Alignment answer_;
    bool applied_ = false;
};

struct AudioSyncProgress {
    enum class State {
        Connecting, // opening the sound stream
        Listening,
        Refining, // `alignment` is applied; listening on to tell its neighbour apart
        Synced,   // `alignment` holds the answer
        Refused,  // `alignment.refusal` says why
        Failed,   // could not listen: `failure`
    };
    State state = State::Connecting;
    double heardSeconds = 0;   // of sound keyed to a playing position
    bool playerStream = false; // hearing the player alone, not the whole output
    Alignment alignment;
    int answers = 0; // alignments published so far, applied or final
    std::string failure;
    bool finished() const {
        return state != State::Connecting && state != State::Listening && state != State::Refining;
    }
};

class AudioSyncJob {
public:
    AudioSyncJob(std::unique_ptr<AudioCapture> capture, std::unique_ptr<SpeechDetector> voice,
                 std::vector<SpeechInterval> cues, AlignmentOptions options,
                 AudioSyncLimits limits = {});
    /// Stops listening and waits for the thread, which ends promptly once stopped.
    ~AudioSyncJob();
    AudioSyncJob(const AudioSyncJob&) = delete;
    AudioSyncJob& operator=(const AudioSyncJob&) = delete;

    /// Starts the listening thread; returns at once.
    void start();
    /// Asks the thread to stop; returns at once. The progress stays as it was.
    void cancel();
    /// Asks the thread to stop listening and settle on what it heard; returns at once.
    void finish();
    /// The source's reading at uptime `now`. Main thread, every tick.
    void notePlayback(double now, std::optional<double> position, bool playing);
    AudioSyncProgress progress() const;
    /// Everything heard so far, keyed to positions as it is aligned (for measuring). Any thread.
    SpeechTrack heard() const;
    /// True once the thread has nothing left to do (finished or cancelled).
    bool idle() const { return threadDone_; }

private:
    class Listener;
    void listen();
    void publish(const AudioSyncProgress& p);
    void shareHeard(const SpeechTrack& heard);

    std::unique_ptr<AudioCapture> capture_;
    std::unique_ptr<SpeechDetector> voice_;
    const std::vector<SpeechInterval> cues_;
    const AlignmentOptions options_;
    const AudioSyncLimits limits_;
    PlaybackTimeline timeline_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> threadDone_{false};
    mutable std::mutex mutex_; // guards progress_ and heard_
    AudioSyncProgress progress_;
    SpeechTrack heard_;
    StoppableThread thread_; // last: joined before the fields above go
};

} // namespace caplumina
