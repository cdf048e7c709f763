#include "audiosync/AudioSyncJob.h"

#include "audiosync/SpeechGate.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace caplumina {

AudioSyncDecision::Step AudioSyncDecision::next(const Alignment& a, double heardSeconds,
                                                bool last) {
    const bool agrees = previous_ && previous_->ok() && a.ok() && previous_->rate == a.rate &&
                        std::fabs(previous_->offset - a.offset) < 0.05;
    previous_ = a;
    if (limits_.sure(a) && agrees) {
        answer_ = a;
        return Step::Settled;
    }
    const bool listenOn = !last && heardSeconds < limits_.refineSeconds;
    if (!applied_) {
        const bool timeUp = last || heardSeconds >= limits_.maxSeconds;
        const bool take = (limits_.clear(a) && agrees) || (timeUp && a.ok());
        if (take && listenOn && a.fittingNeighbour != 0) {
            answer_ = a;
            applied_ = true;
            return Step::Apply;
        }
        if (!timeUp)
            return Step::KeepListening;
        answer_ = a;
        return Step::Settled;
    }
    // Refining: a later answer replaces the one applied only when clear and
    // steady, and is applied again only when it tells a different story.
    const bool steady = limits_.clear(a) && agrees;
    const bool moved = a.rate != answer_.rate || std::fabs(a.offset - answer_.offset) >= 0.05;
    if (steady)
        answer_ = a;
    if (!listenOn)
        return Step::Settled;
    return steady && moved ? Step::Apply : Step::KeepListening;
}

// Runs on the listening thread, inside the capture's run().
class AudioSyncJob::Listener final : public CaptureSink {
public:
    explicit Listener(AudioSyncJob& job) : job_(job), detector_(*job.voice_) {}

    void connected(bool playerStream) override {
        progress_.state = AudioSyncProgress::State::Listening;
        progress_.playerStream = playerStream;
        job_.publish(progress_);
    }

    void audio(const float* samples, std::size_t count, double playedAt) override {
        const double clockStart = steadyClockStart(playedAt);
        for (std::size_t i = 0; i < count; ++i) {
            if (frame_.empty())
                frameStart_ = clockStart + (samplesBefore_ + static_cast<double>(i)) /
                                               SpeechDetector::kSampleRate;
            frame_.push_back(samples[i]);
            if (frame_.size() == static_cast<std::size_t>(SpeechDetector::kFrameSamples)) {
                pending_.push_back({frameStart_, detector_.isSpeech(frame_.data())});
                frame_.clear();
            }
        }
        samplesBefore_ += static_cast<double>(count);
        keyPending();
        if (progress_.heardSeconds >= nextTry_)
            tryAlign();
        if (done_)
            job_.capture_->stop();
    }

    // Listening ended before an answer: the capture failed, the player's
    // stream ended, or finish() stopped it. What was heard until then still
    // gets its try.
    void ended(const CaptureEnd& end) {
        if (done_ || job_.cancelled_)
            return;
        if (end.failed && progress_.heardSeconds < job_.options_.minHeardSeconds) {
            progress_.state = AudioSyncProgress::State::Failed;
            progress_.failure = end.reason;
            job_.publish(progress_);
            return;
        }
        tryAlign(true);
    }

private:
    struct Verdict {
        double playedAt;
        bool speech;
    };

    // When the sample clock started: the sound plays at its own pace, while
    // the time the capture gives each piece wanders (by tens of ms when the
    // capture waits for a core), and keyed piece by piece that wander would
    // read as drift. So the pieces are keyed by their samples, on the median
    // start of the last few seconds of pieces; a piece further off than
    // kClockBreak (sound lost, a pause) starts the clock afresh.
    double steadyClockStart(double playedAt) {
        constexpr std::size_t kPieces = 100;
        constexpr double kClockBreak = 0.15;
        const double start = playedAt - samplesBefore_ / SpeechDetector::kSampleRate;
        if (!starts_.empty() && std::fabs(start - clockStart_) > kClockBreak)
            starts_.clear();
        starts_.push_back(start);
        if (starts_.size() > kPieces)
            starts_.pop_front();
        sorted_.assign(starts_.begin(), starts_.end());
        const auto mid = sorted_.begin() + static_cast<std::ptrdiff_t>(sorted_.size() / 2);
        std::nth_element(sorted_.begin(), mid, sorted_.end());
        clockStart_ = *mid;
        return clockStart_;
    }

    // Frames wait until the timeline knows the position they played at.
    void keyPending() {
        while (!pending_.empty()) {
            const Verdict v = pending_.front();
            const PlaybackTimeline::Lookup at =
                job_.timeline_.positionAt(v.playedAt + kSpeechFrameSeconds / 2);
            if (at.answer == PlaybackTimeline::Answer::Later)
                break;
            pending_.pop_front();
            if (at.answer == PlaybackTimeline::Answer::Known)
                heard_.push_back({at.position - kSpeechFrameSeconds / 2, v.speech});
        }
        job_.shareHeard(heard_);
        const double heard = static_cast<double>(heard_.size()) * kSpeechFrameSeconds;
        if (std::floor(heard) != std::floor(progress_.heardSeconds)) {
            progress_.heardSeconds = heard;
            job_.publish(progress_);
        }
        progress_.heardSeconds = heard;
    }

    void tryAlign(bool ended = false) {
        nextTry_ = progress_.heardSeconds + job_.limits_.tryEvery;
        const Alignment a = alignSpeech(keyedInRuns(heard_), job_.cues_, job_.options_);
        const AudioSyncDecision::Step step = decision_.next(a, progress_.heardSeconds, ended);
        if (step == AudioSyncDecision::Step::KeepListening)
            return;
        progress_.alignment = decision_.answer();
        ++progress_.answers;
        if (step == AudioSyncDecision::Step::Apply) {
            progress_.state = AudioSyncProgress::State::Refining;
        } else {
            progress_.state = progress_.alignment.ok() ? AudioSyncProgress::State::Synced
                                                       : AudioSyncProgress::State::Refused;
            done_ = true;
        }
        job_.publish(progress_);
    }

    AudioSyncJob& job_;
    GatedSpeechDetector detector_;
    AudioSyncProgress progress_;
    std::vector<float> frame_;
    double frameStart_ = 0;
    double samplesBefore_ = 0;   // of this listening, before the piece at hand
    std::deque<double> starts_;  // of the sample clock, by the last pieces' times
    std::vector<double> sorted_; // their copy for the median
    double clockStart_ = 0;
    std::deque<Verdict> pending_;
    SpeechTrack heard_;
    double nextTry_ = job_.limits_.firstTry;
    AudioSyncDecision decision_{job_.limits_};
    bool done_ = false;
};

AudioSyncJob::AudioSyncJob(std::unique_ptr<AudioCapture> capture,
                           std::unique_ptr<SpeechDetector> voice, std::vector<SpeechInterval> cues,
                           AlignmentOptions options, AudioSyncLimits limits)
    : capture_(std::move(capture)), voice_(std::move(voice)), cues_(std::move(cues)),
      options_(std::move(options)), limits_(limits) {}

AudioSyncJob::~AudioSyncJob() {
    cancel(); // the thread ends, and is joined, with thread_
}

void AudioSyncJob::start() {
    thread_.start("AudioSync", [this](StopToken) { listen(); });
}

void AudioSyncJob::cancel() {
    cancelled_ = true;
    capture_->stop();
}

void AudioSyncJob::finish() {
    capture_->stop(); // not cancelled: the thread settles on what it heard
}

void AudioSyncJob::notePlayback(double now, std::optional<double> position, bool playing) {
    timeline_.note(now, position, playing);
}

AudioSyncProgress AudioSyncJob::progress() const {
    std::lock_guard lock(mutex_);
    return progress_;
}

void AudioSyncJob::publish(const AudioSyncProgress& p) {
    std::lock_guard lock(mutex_);
    if (!progress_.finished()) // the first answer stands
        progress_ = p;
}

SpeechTrack AudioSyncJob::heard() const {
    std::lock_guard lock(mutex_);
    return keyedInRuns(heard_);
}

void AudioSyncJob::shareHeard(const SpeechTrack& heard) {
    std::lock_guard lock(mutex_);
    heard_.insert(heard_.end(), heard.begin() + static_cast<std::ptrdiff_t>(heard_.size()),
                  heard.end());
}

void AudioSyncJob::listen() {
    Listener listener(*this);
    if (!cancelled_)
        listener.ended(capture_->run(listener));
    threadDone_ = true;
}

} // namespace caplumina
