// The listening job with a scripted capture: sound keyed to positions through
// the timeline, pauses left out, the answer published once, cancelling and
// failing without an answer.

#include "audiosync/AudioSyncJob.h"

#include "audiosync/CueSpeech.h"
#include "audiosync/PlaybackTimeline.h"
#include "core/Controller.h"
#include "support/SyntheticSpeech.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace caplumina {
namespace {

using namespace std::chrono_literals;

// Hears "speech" wherever the frame has any energy.

// Plays `speech` (a 1 kHz tone where someone speaks) as if from playback
// position `from` at uptime `startUptime`, silent while paused, in chunks of
// 50 ms, as fast as it can; or blocks until stopped; or fails.
class ScriptedCapture final : public AudioCapture {
public:
    std::vector<SpeechInterval> speech;
    double from = 0;
    double seconds = 0;
    double pauseAt = 1e9, pauseFor = 0; // seconds into the playing
    double startUptime = 0;
    std::function<double(std::size_t)> wander; // of the time given to each piece
    bool block = false;
    std::optional<std::string> failWith;

    CaptureEnd run(CaptureSink& sink) override {
        if (failWith)
            return {true, *failWith};
        sink.connected(true);
        if (block) {
            std::unique_lock lock(m_);
            cv_.wait(lock, [&] { return stopped_; });
            return {};
        }
        constexpr std::size_t kChunk = 800;
        std::vector<float> chunk(kChunk);
        const auto total = static_cast<std::size_t>(seconds * SpeechDetector::kSampleRate);
        for (std::size_t start = 0; start < total; start += kChunk) {
            if (isStopped())
                return {};
            for (std::size_t i = 0; i < kChunk; ++i) {
                const double t = static_cast<double>(start + i) / SpeechDetector::kSampleRate;
                const double p = from + t - (t >= pauseAt + pauseFor ? pauseFor : 0);
                const bool paused = t >= pauseAt && t < pauseAt + pauseFor;
                chunk[i] = paused ? 0.0f : test::toneAt(speech, p, t);
            }
            sink.audio(chunk.data(), kChunk,
                       startUptime + static_cast<double>(start) / SpeechDetector::kSampleRate +
                           (wander ? wander(start / kChunk) : 0));
        }
        return {};
    }
    void stop() override {
        std::lock_guard lock(m_);
        stopped_ = true;
        cv_.notify_all();
    }

private:
    bool isStopped() {
        std::lock_guard lock(m_);
        return stopped_;
    }
    std::mutex m_;
    std::condition_variable cv_;
    bool stopped_ = false;
};

AlignmentOptions presetOptions() {
    AlignmentOptions o;
    for (const auto& [rate, label] : frameRatePresets())
        o.rates.push_back(rate);
    return o;
}

AudioSyncProgress waitUntilIdle(AudioSyncJob& job) {
    for (int i = 0; i < 24000 && !job.idle(); ++i) // two minutes at most, for slow sanitizer builds
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(job.idle());
    return job.progress();
}

struct Episode {
    std::vector<SpeechInterval> speech = test::randomSpeech(17, 900);
    double rate = 24.0 / 25, offset = 6.66;
    std::vector<SpeechInterval> cues = speechIntervals(test::cuesFor(speech, rate, offset));

    /// Its sound for `seconds` from position 300 s, played from uptime 5000.
    std::unique_ptr<ScriptedCapture> played(double seconds) const {
        auto capture = std::make_unique<ScriptedCapture>();
        capture->speech = speech;
        capture->from = 300;
        capture->seconds = seconds;
        capture->startUptime = 5000;
        return capture;
    }
};

TEST(AudioSyncJob, KeysSoundToPositionsAndPublishesTheAnswer) {
    Episode s;
    auto capture = s.played(100);
    capture->pauseAt = 30;
    capture->pauseFor = 10;
    AudioSyncJob job(std::move(capture), std::make_unique<test::EnergyDetector>(), s.cues,
                     presetOptions());
    // Playing from 300 s at uptime 5000, paused for ten seconds at uptime 5030:
    // the sound of the pause maps nowhere and is not counted as heard.
    for (double u = 4999; u < 5102; u += 0.05) {
        const bool paused = u >= 5030 && u < 5040;
        const double p = 300 + (u - 5000) - (u >= 5040 ? 10 : paused ? u - 5030 : 0);
        job.notePlayback(u, p, !paused);
    }
    job.start();
    const AudioSyncProgress p = waitUntilIdle(job);
    ASSERT_EQ(p.state, AudioSyncProgress::State::Synced);
    EXPECT_TRUE(p.playerStream);
    EXPECT_DOUBLE_EQ(p.alignment.rate, s.rate);
    EXPECT_NEAR(p.alignment.offset, s.offset, 0.03);
    EXPECT_GE(p.heardSeconds, 20);
    EXPECT_LE(p.heardSeconds, 90.5);
}

// The source's position lets go of a 0.135 s lead at 0.3 % of the time
// played over the first 45 s, then keeps pace; later the viewer seeks back.
// Each run of frames lies on one line a frame per 10 ms, so the slew becomes
// an offset within the run and no drift; the seek starts a run of its own, and
// so does sound lost on the way (a hole of 5 ms).
TEST(AudioSyncJob, FramesHeardOneAfterAnotherLieOnOneLine) {
    SpeechTrack heard;
    for (int i = 0; i < 9000; ++i) {
        const double t = i * kSpeechFrameSeconds;
        heard.push_back({100 + t - 0.003 * std::min(t, 45.0), i % 7 == 0});
    }
    for (int i = 0; i < 1000; ++i)
        heard.push_back({50 + i * kSpeechFrameSeconds + (i >= 500 ? 0.005 : 0), i % 5 == 0});
    const SpeechTrack keyed = keyedInRuns(heard);
    ASSERT_EQ(keyed.size(), heard.size());
    for (std::size_t i = 0; i < keyed.size(); ++i)
        EXPECT_EQ(keyed[i].speech, heard[i].speech) << i;
    for (std::size_t i = 1; i < 9000; ++i)
        ASSERT_NEAR(keyed[i].position - keyed[i - 1].position, kSpeechFrameSeconds, 1e-9) << i;
    // Through the middle of the run's positions: within the lead it let go.
    EXPECT_NEAR(keyed[0].position, 100 - 0.135, 0.01);
    for (std::size_t i = 9001; i < keyed.size(); ++i)
        if (i != 9500) {
            ASSERT_NEAR(keyed[i].position - keyed[i - 1].position, kSpeechFrameSeconds, 1e-9) << i;
        }
    EXPECT_NEAR(keyed[9000].position, 50, 1e-9);
    EXPECT_NEAR(keyed[9500].position, 55.005, 1e-9);
}

// The time the capture gives each piece of sound wanders when it waits for a
// core: here a few milliseconds, and for 2 s in every 8 s 40 ms early. The
// sound plays at its own pace, so each frame is keyed by its samples: within
// the few milliseconds, where piece by piece it would be off by the 40 ms.
TEST(AudioSyncJob, FramesAreKeyedByTheSoundsOwnPaceNotThePiecesWanderingTimes) {
    Episode s;
    auto capture = s.played(40);
    capture->wander = [](std::size_t piece) {
        return piece % 160 >= 120 ? -0.04 : 0.002 * static_cast<double>(piece % 3);
    };
    AudioSyncLimits collectOnly;
    collectOnly.firstTry = collectOnly.maxSeconds = 1e9;
    AudioSyncJob job(std::move(capture), std::make_unique<test::EnergyDetector>(), s.cues,
                     presetOptions(), collectOnly);
    for (double u = 4999; u < 5042; u += 0.05)
        job.notePlayback(u, 300 + (u - 5000), true);
    job.start();
    waitUntilIdle(job);
    const SpeechTrack heard = job.heard();
    ASSERT_GE(heard.size(), 3900u);
    double worst = 0;
    for (std::size_t i = 0; i < heard.size(); ++i)
        worst = std::max(worst, std::fabs(heard[i].position -
                                          (300 + static_cast<double>(i) * kSpeechFrameSeconds)));
    EXPECT_LE(worst, 0.005);
}

TEST(AudioSyncJob, AnAnswerIsSureOnlyWhenClearAndNoNeighbourFits) {
    struct Case {
        const char* name;
        double correlation, margin, fittingNeighbour;
        bool sure;
    };
    const Case cases[] = {
        {"clear, no neighbour fits", 0.6, 0.35, 0, true},
        {"clear, but 1.0427 fits as well", 0.6, 0.35, 25 / 23.976, false},
        {"weak", 0.45, 0.35, 0, false},
        {"close rival", 0.6, 0.25, 0, false},
    };
    for (const Case& c : cases) {
        Alignment a;
        a.rate = 25.0 / 24;
        a.correlation = c.correlation;
        a.margin = c.margin;
        a.fittingNeighbour = c.fittingNeighbour;
        EXPECT_EQ(AudioSyncLimits{}.sure(a), c.sure) << c.name;
    }
}

// What listening does with each try: tries every 5 s from 20 s, each an
// alignment at a rate (0: refused) with its clarity and a neighbour still
// fitting; the step each leads to.
TEST(AudioSyncDecision, AppliesWhenClearRefinesWhileANeighbourFitsSettlesWhenSure) {
    using Step = AudioSyncDecision::Step;
    struct Try {
        double rate, offset;
        bool clear;
        double neighbour;
        Step step;
    };
    struct Case {
        const char* name;
        std::vector<Try> tries;
        bool endsEarly; // the last try is made as listening ends (paused, stopped)
        double settledRate;
    };
    const double r = 0.96, n = 0.959;
    const Case cases[] = {
        {"sure twice: settled",
         {{r, 6.6, true, 0, Step::KeepListening}, {r, 6.61, true, 0, Step::Settled}},
         false,
         r},
        {"clear with a neighbour: applied, then settled once sure",
         {{r, 6.6, true, n, Step::KeepListening},
          {r, 6.61, true, n, Step::Apply},
          {r, 6.6, true, n, Step::KeepListening},
          {r, 6.61, true, 0, Step::Settled}},
         false,
         r},
        {"refining moves to the neighbour once it is clear and steady",
         {{r, 6.6, true, n, Step::KeepListening},
          {r, 6.6, true, n, Step::Apply},
          {n, 6.9, true, r, Step::KeepListening},
          {n, 6.9, true, r, Step::Apply},
          {n, 6.9, true, 0, Step::Settled}},
         false,
         n},
        {"an answer that disagrees with the try before waits",
         {{r, 6.6, true, n, Step::KeepListening},
          {r, 7.6, true, n, Step::KeepListening},
          {r, 6.6, true, n, Step::KeepListening},
          {r, 6.6, true, n, Step::Apply}},
         false,
         r},
        {"paused while refining: what was applied stands",
         {{r, 6.6, true, n, Step::KeepListening},
          {r, 6.6, true, n, Step::Apply},
          {0, 0, false, 0, Step::Settled}},
         true,
         r},
        {"paused while listening: what was heard decides",
         {{r, 6.6, false, n, Step::KeepListening}, {r, 6.6, false, n, Step::Settled}},
         true,
         r},
        {"refused throughout: settled with the refusal at 90 s",
         std::vector<Try>(15, Try{0, 0, false, 0, Step::KeepListening}), false, 0},
    };
    for (const Case& c : cases) {
        AudioSyncDecision decision(AudioSyncLimits{});
        std::vector<Try> tries = c.tries;
        if (c.settledRate == 0)
            tries.back().step = Step::Settled;
        for (std::size_t i = 0; i < tries.size(); ++i) {
            const Try& t = tries[i];
            Alignment a;
            a.refusal = t.rate == 0 ? AlignmentRefusal::NoMatch : AlignmentRefusal::None;
            a.rate = t.rate;
            a.offset = t.offset;
            a.correlation = t.clear ? 0.6 : 0.4;
            a.margin = t.clear ? 0.35 : 0.2;
            a.fittingNeighbour = t.neighbour;
            const bool last = c.endsEarly && i + 1 == tries.size();
            EXPECT_EQ(decision.next(a, 20 + 5 * static_cast<double>(i), last), t.step)
                << c.name << ", try " << i;
        }
        EXPECT_EQ(decision.answer().ok() ? decision.answer().rate : 0, c.settledRate) << c.name;
    }
}

// An answer applied at 90 s with its neighbour still fitting: listening goes
// on to `refineSeconds`, and what was applied then stands.
TEST(AudioSyncDecision, RefiningEndsAtItsLimit) {
    using Step = AudioSyncDecision::Step;
    const AudioSyncLimits limits;
    AudioSyncDecision decision(limits);
    Alignment a;
    a.rate = 1.0;
    a.offset = 2;
    a.correlation = 0.4; // never clear
    a.margin = 0.2;
    a.fittingNeighbour = 1.001;
    Step step = Step::KeepListening;
    double heard = limits.firstTry;
    for (; heard < limits.maxSeconds; heard += limits.tryEvery)
        ASSERT_EQ(decision.next(a, heard, false), Step::KeepListening) << heard;
    EXPECT_EQ(decision.next(a, heard, false), Step::Apply);
    for (heard += limits.tryEvery; step != Step::Settled && heard < 1000; heard += limits.tryEvery)
        step = decision.next(a, heard, false);
    EXPECT_EQ(step, Step::Settled);
    EXPECT_NEAR(heard - limits.tryEvery, limits.refineSeconds, limits.tryEvery);
    EXPECT_EQ(decision.answer().rate, 1.0);
    EXPECT_EQ(decision.answer().fittingNeighbour, 1.001);
}

TEST(AudioSyncJob, WithoutPositionsNothingIsHeard) {
    Episode s;
    auto capture = s.played(40);
    AudioSyncJob job(std::move(capture), std::make_unique<test::EnergyDetector>(), s.cues,
                     presetOptions());
    for (double u = 4999; u < 5050; u += 0.05)
        job.notePlayback(u, std::nullopt, false); // the player reports no position
    job.start();
    const AudioSyncProgress p = waitUntilIdle(job);
    EXPECT_EQ(p.state, AudioSyncProgress::State::Refused);
    EXPECT_EQ(p.alignment.refusal, AlignmentRefusal::TooLittleHeard);
    EXPECT_EQ(p.heardSeconds, 0);
}

TEST(AudioSyncJob, CancelStopsAListeningThatWouldGoOn) {
    Episode s;
    auto capture = std::make_unique<ScriptedCapture>();
    capture->block = true;
    AudioSyncJob job(std::move(capture), std::make_unique<test::EnergyDetector>(), s.cues,
                     presetOptions());
    job.start();
    for (int i = 0; i < 400 && job.progress().state != AudioSyncProgress::State::Listening; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(job.progress().state, AudioSyncProgress::State::Listening);
    job.cancel();
    const AudioSyncProgress p = waitUntilIdle(job);
    EXPECT_EQ(p.state, AudioSyncProgress::State::Listening);
}

TEST(AudioSyncJob, ACaptureThatCannotStartFails) {
    Episode s;
    auto capture = std::make_unique<ScriptedCapture>();
    capture->failWith = "the sound server cannot be reached";
    AudioSyncJob job(std::move(capture), std::make_unique<test::EnergyDetector>(), s.cues,
                     presetOptions());
    job.start();
    const AudioSyncProgress p = waitUntilIdle(job);
    EXPECT_EQ(p.state, AudioSyncProgress::State::Failed);
    EXPECT_EQ(p.failure, "the sound server cannot be reached");
}

TEST(AudioSyncJob, DestroyingItWhileListeningReturnsPromptly) {
    Episode s;
    auto capture = std::make_unique<ScriptedCapture>();
    capture->block = true;
    auto job = std::make_unique<AudioSyncJob>(
        std::move(capture), std::make_unique<test::EnergyDetector>(), s.cues, presetOptions());
    job->start();
    job.reset(); // joins: must not hang
    SUCCEED();
}

} // namespace
} // namespace caplumina
