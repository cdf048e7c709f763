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
    double maxSeconds = 90;       // the last try; its answer or refusal stands
    double sureCorrelation = 0.5; // an earlier answer must be this clear ...
    double sureMargin = 0.3;      // ... and agree with the try before it

    /// An answer clear enough to stop listening before the time is up: no
    /// neighbouring preset fits as well.
    bool sure(const Alignment& a) const {
        return a.ok() && a.correlation >= sureCorrelation && a.margin >= sureMargin &&
               a.fittingNeighbour == 0;
    }
};

struct AudioSyncProgress {
    enum class State {
        Connecting, // opening the sound stream
        Listening,
        Synced,  // `alignment` holds the answer
        Refused, // `alignment.refusal` says why
        Failed,  // could not listen: `failure`
    };
    State state = State::Connecting;
    double heardSeconds = 0;   // of sound keyed to a playing position
    bool playerStream = false; // hearing the player alone, not the whole output
    Alignment alignment;
    std::string failure;
    bool finished() const { return state != State::Connecting && state != State::Listening; }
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
