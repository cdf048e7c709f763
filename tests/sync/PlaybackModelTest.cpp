// The playback model against simulated players: their true position runs on
// a timeline of plays, pauses, seeks and rate changes, and they report it the
// way real MPRIS players do (exactly, sampled every 0.1 s or 0.5 s, or in
// whole seconds), read at the pace of the poll or of the now-playing helper.

#include "sync/PlaybackModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace caplumina;

namespace {

enum class Reports {
    Exactly, // the position at the moment of the read (mpv)
    Sampled, // the position at its last update, every `step` seconds of playback
    Floored, // the position rounded down to whole `step`s (Firefox's whole seconds)
    Frames,  // the time of the video frame of `step` seconds nearest the truth (mpv's
             // time-pos: the frame shown, reached up to half a frame before the sound)
};

/// A player whose truth is a line that events change.
class SimPlayer {
public:
    SimPlayer(Reports reports, double step, double rate = 1.0)
        : reports_(reports), step_(step), rate_(rate) {}

    double truth(double t) const { return playing_ ? pos_ + rate_ * (t - at_) : pos_; }
    bool playing() const { return playing_; }
    double rate() const { return rate_; }

    PlayerSample read(double t) const {
        double shown = truth(t);
        if (reports_ == Reports::Floored)
            shown = std::floor(shown / step_ + 1e-9) * step_;
        else if (reports_ == Reports::Frames)
            shown = std::round(shown / step_) * step_;
        else if (reports_ == Reports::Sampled && playing_) {
            // Updates at fixed playback intervals after the last event, with a phase.
            const double played = rate_ * (t - at_) + phase_;
            const double sinceUpdate = std::fmod(played, step_);
            shown = std::max(pos_, truth(t) - sinceUpdate);
        }
        return {playing_, shown, rate_, reports_ == Reports::Frames};
    }

    void play(double t) { set(t, truth(t), true, rate_); }
    void pause(double t) { set(t, truth(t), false, rate_); }
    void seek(double t, double to) { set(t, to, playing_, rate_); }
    void setRate(double t, double r) { set(t, truth(t), playing_, r); }
    /// Holds still while still saying "Playing" (buffering).
    void stallFor(double t, double seconds) {
        stallFrom_ = t;
        stallUntil_ = t + seconds;
        pos_ = truth(t);
        at_ = t;
        stalledPos_ = pos_;
    }
    double truthWithStall(double t) const {
        if (t >= stallFrom_ && t < stallUntil_)
            return stalledPos_;
        if (t >= stallUntil_ && stallUntil_ > stallFrom_)
            return stalledPos_ + rate_ * (t - stallUntil_);
        return truth(t);
    }
    PlayerSample readWithStall(double t) const {
        PlayerSample s = read(t);
        if (t >= stallFrom_ && t < stallUntil_)
            s.position = stalledPos_;
        else if (t >= stallUntil_ && stallUntil_ > stallFrom_)
            s.position = stalledPos_ + rate_ * (t - stallUntil_);
        return s;
    }

private:
    void set(double t, double pos, bool playing, double rate) {
        pos_ = pos;
        at_ = t;
        playing_ = playing;
        rate_ = rate;
        phase_ = std::fmod(phase_ + 0.37 * step_, step_); // updates resume at another phase
    }

    Reports reports_;
    double step_;
    double rate_;
    bool playing_ = false;
    double pos_ = 0, at_ = 0, phase_ = 0.13;
    double stallFrom_ = 0, stallUntil_ = 0, stalledPos_ = 0;
};

/// Poll times every `interval` seconds, with a fixed pseudo-random jitter of
/// up to a quarter of it, as a poll loop under load has.
class PollClock {
public:
    explicit PollClock(double interval, double start = 0) : interval_(interval), next_(start) {}
    double next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        const double jitter = static_cast<double>(state_ >> 40) / static_cast<double>(1 << 24);
        const double t = next_;
        next_ += interval_ * (1 + 0.25 * jitter);
        return t;
    }
    double peek() const { return next_; }

private:
    double interval_, next_;
    std::uint64_t state_ = 42;
};

/// Feeds readings until `until`, watching the model's position every 10 ms.
struct Watch {
    std::vector<double> errors; // model minus truth, after the settling time
    double largestBackStep = 0; // seconds the shown position ever moved back
    double largestLead = -1e9;  // the most the model was ahead of the truth

    /// The model's position `p` at `t`, against the player's truth.
    void see(const std::optional<double>& p, double t, const SimPlayer& player,
             double settleUntil) {
        if (!p)
            return;
        if (last_ && *p < *last_)
            largestBackStep = std::max(largestBackStep, *last_ - *p);
        last_ = p;
        if (t >= settleUntil) {
            errors.push_back(*p - player.truth(t));
            largestLead = std::max(largestLead, *p - player.truth(t));
        }
    }

private:
    std::optional<double> last_;
};

Watch run(SimPlayer& player, PlaybackModel& model, PollClock& polls, double from, double until,
          double settleUntil) {
    Watch w;
    for (double t = from; t < until; t += 0.01) {
        while (polls.peek() <= t) {
            const double at = polls.next();
            model.observe(player.read(at), at);
        }
        w.see(model.position(t), t, player, settleUntil);
    }
    return w;
}

/// Reads when the model asks (nextReadAt()), each a little late as a
/// woken thread is, watching the position every 10 ms like run().
struct ScheduledWatch : Watch {
    int reads = 0;
};

/// `restateBy`: every third reading is that much off, as a player that
/// states the same step again slightly differently (Chromium, by a millisecond).
ScheduledWatch runScheduled(SimPlayer& player, PlaybackModel& model, double longest, double from,
                            double until, double settleUntil, double restateBy = 0) {
    ScheduledWatch w;
    std::uint64_t state = 7;
    double next = from;
    const int steps = static_cast<int>((until - from) / 0.001);
    for (int i = 0; i < steps; ++i) {
        const double t = from + i * 0.001;
        if (t >= next) {
            PlayerSample sample = player.read(t);
            if (w.reads % 3 == 2)
                sample.position += restateBy;
            model.observe(sample, t);
            ++w.reads;
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            const double late = 0.004 * static_cast<double>(state >> 40) / (1 << 24);
            next = std::max(model.nextReadAt(longest), t + 0.001) + late;
        }
        if (i % 10 == 0)
            w.see(model.position(t), t, player, settleUntil);
    }
    return w;
}

double quantile(std::vector<double> v, double q) {
    for (double& x : v)
        x = std::abs(x);
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

} // namespace

TEST(PlaybackModel, FollowsSteppingPlayersWithoutGoingBackOrAhead) {
    struct Case {
        std::string name;
        Reports reports;
        double step, rate, poll;
        double medianBelow, p95Below; // seconds, after 10 s of playing
    } cases[] = {
        // The now-playing helper reads every 0.1 s.
        {"exact", Reports::Exactly, 1, 1.0, 0.1, 0.005, 0.005},
        {"100 ms steps", Reports::Sampled, 0.1, 1.0, 0.1, 0.030, 0.060},
        {"500 ms steps", Reports::Sampled, 0.5, 1.0, 0.1, 0.030, 0.060},
        {"whole seconds", Reports::Floored, 1.0, 1.0, 0.1, 0.030, 0.060},
        {"whole seconds at 1.5x", Reports::Floored, 1.0, 1.5, 0.1, 0.030, 0.070},
        {"100 ms steps at 1.5x", Reports::Sampled, 0.1, 1.5, 0.1, 0.030, 0.070},
        // The in-process poll reads about every 0.35 s.
        {"exact, poll", Reports::Exactly, 1, 1.0, 0.35, 0.005, 0.010},
        {"100 ms steps, poll", Reports::Sampled, 0.1, 1.0, 0.35, 0.050, 0.100},
        {"500 ms steps, poll", Reports::Sampled, 0.5, 1.0, 0.35, 0.050, 0.100},
        {"whole seconds, poll", Reports::Floored, 1.0, 1.0, 0.35, 0.075, 0.120},
        {"500 ms steps at 1.5x, poll", Reports::Sampled, 0.5, 1.5, 0.35, 0.050, 0.110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimPlayer player(c.reports, c.step, c.rate);
        player.seek(0, 100.25);
        player.play(0);
        PlaybackModel model;
        PollClock polls(c.poll, 0.003);
        const Watch w = run(player, model, polls, 0, 40, 10);
        EXPECT_LT(quantile(w.errors, 0.5), c.medianBelow);
        EXPECT_LT(quantile(w.errors, 0.95), c.p95Below);
        EXPECT_LT(w.largestLead, 0.002); // a lower bound: never ahead of the picture
        EXPECT_LT(w.largestBackStep, 0.005);
        EXPECT_FALSE(model.stalled());
        EXPECT_EQ(model.wholeSeconds(), c.reports == Reports::Floored);
    }
}

TEST(PlaybackModel, ReadsJustAfterTheStepsOrRarelyAndFollowsAsClosely) {
    struct Case {
        std::string name;
        Reports reports;
        double step, rate;
        double longest;               // the reader's longest pause: the poll's, the helper's
        double medianBelow, p95Below; // seconds, after 10 s of playing
        double readsPerSecondBelow;
    } cases[] = {
        {"exact, poll", Reports::Exactly, 1, 1.0, 0.25, 0.005, 0.010, 4.5},
        {"exact, helper", Reports::Exactly, 1, 1.0, 1.0, 0.005, 0.010, 1.5},
        // mpv at 1.5x: its position moves by 40 ms frames, 27 ms apart.
        {"40 ms frames at 1.5x, poll", Reports::Sampled, 0.04, 1.5, 0.3, 0.020, 0.040, 4},
        {"100 ms steps, poll", Reports::Sampled, 0.1, 1.0, 0.25, 0.030, 0.045, 7},
        // Chromium at 1.5x: a step every 0.1 s of its clock, 0.15 s of playback.
        {"100 ms steps at 1.5x, poll", Reports::Sampled, 0.15, 1.5, 0.25, 0.035, 0.050, 7},
        {"100 ms steps at 1.5x, helper", Reports::Sampled, 0.15, 1.5, 1.0, 0.035, 0.050, 2.5},
        {"250 ms steps, poll", Reports::Sampled, 0.25, 1.0, 0.25, 0.030, 0.045, 6},
        {"250 ms steps, helper", Reports::Sampled, 0.25, 1.0, 1.0, 0.030, 0.045, 2.5},
        {"whole seconds, poll", Reports::Floored, 1.0, 1.0, 0.25, 0.030, 0.045, 4.5},
        {"whole seconds at 1.5x, helper", Reports::Floored, 1.0, 1.5, 1.0, 0.035, 0.050, 3.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimPlayer player(c.reports, c.step, c.rate);
        player.seek(0, 100.25);
        player.play(0);
        PlaybackModel model;
        const ScheduledWatch w = runScheduled(player, model, c.longest, 0.003, 40, 10);
        EXPECT_LT(quantile(w.errors, 0.5), c.medianBelow);
        EXPECT_LT(quantile(w.errors, 0.95), c.p95Below);
        EXPECT_LT(w.largestLead, 0.002); // a lower bound: never ahead of the picture
        EXPECT_LT(w.largestBackStep, 0.005);
        EXPECT_LT(w.reads / 40.0, c.readsPerSecondBelow);
        EXPECT_EQ(model.continuous(), c.reports == Reports::Exactly || c.step / c.rate < 0.05);
        EXPECT_FALSE(model.stalled());
    }
}

TEST(PlaybackModel, AFrameClockIsFollowedThroughTheMiddleOfItsReadingsNotTheirTop) {
    // mpv reports the frame it shows, up to half a frame ahead of the sound or
    // behind it: the model keeps to the middle, where taking the readings as
    // lower bounds put it up to half a frame ahead.
    struct Case {
        std::string name;
        double frame, rate, longest;
        double medianWithin, p95Below; // seconds, signed median and |error|
    } cases[] = {
        // Frames under 50 ms apart: a continuous position, fitted.
        {"25 fps, poll", 0.04, 1.0, 0.25, 0.008, 0.025},
        {"25 fps, helper", 0.04, 1.0, 1.0, 0.008, 0.025},
        {"25 fps at 1.5x, poll", 0.04, 1.5, 0.25, 0.008, 0.030},
        // Steps: bounds half a frame below the readings, read just after them.
        {"10 fps, poll", 0.1, 1.0, 0.25, 0.015, 0.030},
        {"10 fps, helper", 0.1, 1.0, 1.0, 0.015, 0.030},
        {"10 fps at 1.5x, poll", 0.1, 1.5, 0.25, 0.015, 0.035},
        {"10 fps at 1.5x, helper", 0.1, 1.5, 1.0, 0.015, 0.035},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimPlayer player(Reports::Frames, c.frame, c.rate);
        player.seek(0, 100.2);
        player.play(0);
        PlaybackModel model;
        // Half a frame given up once, when the frames are recognised.
        const ScheduledWatch start = runScheduled(player, model, c.longest, 0.003, 3, 3);
        EXPECT_LT(start.largestBackStep, c.frame / 2 + 0.005);
        const ScheduledWatch w = runScheduled(player, model, c.longest, 3, 40, 10);
        std::vector<double> signedErrors = w.errors;
        std::sort(signedErrors.begin(), signedErrors.end());
        EXPECT_NEAR(signedErrors[signedErrors.size() / 2], 0, c.medianWithin);
        EXPECT_LT(quantile(w.errors, 0.95), c.p95Below);
        EXPECT_LT(w.largestBackStep, 0.005);
        EXPECT_FALSE(model.stalled());
    }
}

TEST(PlaybackModel, LearnsTheStepsDespiteRestatedPositionsOrARateSetAfterTheStart) {
    // Chromium at 1.5x: the page sets the rate just after the start, and a
    // step is now and then restated a millisecond off; its steps are still
    // found, and read just after.
    struct Case {
        std::string name;
        double restateBy, rateSetAt;
    } cases[] = {
        {"restated 1 ms later", 0.0011, 0},
        {"restated 1 ms earlier", -0.0011, 0},
        {"rate set at 0.3 s", 0, 0.3},
        {"both", -0.0011, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimPlayer player(Reports::Sampled, 0.15, c.rateSetAt > 0 ? 1.0 : 1.5);
        player.seek(0, 0);
        player.play(0);
        PlaybackModel model;
        if (c.rateSetAt > 0) {
            runScheduled(player, model, 0.3, 0.003, c.rateSetAt, c.rateSetAt, c.restateBy);
            player.setRate(c.rateSetAt, 1.5);
        }
        const ScheduledWatch w =
            runScheduled(player, model, 0.3, c.rateSetAt + 0.003, 40, 10, c.restateBy);
        EXPECT_NEAR(model.learnedStep(), 0.15, 0.01);
        EXPECT_LT(quantile(w.errors, 0.5), 0.035);
        EXPECT_LT(quantile(w.errors, 0.95), 0.050);
        EXPECT_LT(w.largestLead, 0.002 + std::max(c.restateBy, 0.0));
        EXPECT_LT(w.largestBackStep, 0.005);
        EXPECT_LT(w.reads / 40.0, 6);
    }
}

TEST(PlaybackModel, ReadsSoonWhileLearningPausedOrAfterAnchorsAndAtMostTheLongestPause) {
    PlaybackModel model;
    model.observe({false, 10, 1}, 5);
    EXPECT_DOUBLE_EQ(model.nextReadAt(0.25), 5.25); // paused: only events to hear
    model.observe({true, 10, 1}, 6);
    EXPECT_NEAR(model.nextReadAt(0.25), 6.04, 1e-9); // the steps are not known yet
    EXPECT_NEAR(model.nextReadAt(0.02), 6.02, 1e-9);
    // A 0.5 s stepper, once learned, is read next to its steps: within
    // 20 ms of one, at most one step after the last reading.
    SimPlayer player(Reports::Sampled, 0.5);
    player.seek(0, 20);
    player.play(0);
    PlaybackModel stepper;
    runScheduled(player, stepper, 0.25, 0, 8.9, 8.9);
    for (const double until : {9.0, 9.1, 9.2, 9.3, 9.4}) {
        SCOPED_TRACE(until);
        runScheduled(player, stepper, 0.25, until - 0.1, until, until);
        const double next = stepper.nextReadAt(0.25);
        EXPECT_GT(next, until - 0.1);
        EXPECT_LE(next, until + 0.5 + 0.02);
        EXPECT_NE(player.read(next - 0.02).position, player.read(next + 0.02).position)
            << "no step within 20 ms of " << next;
    }
}

TEST(PlaybackModel, AReportThatFallsBehindIsJoinedWithoutGoingBack) {
    // A player whose report falls 0.4 s behind without a signal (less than a
    // jump back): the model never goes back, it runs slower until the
    // readings meet it.
    for (const double longest : {0.1, 0.25, 1.0}) {
        SCOPED_TRACE(longest);
        SimPlayer player(Reports::Sampled, 0.25);
        player.seek(0, 30);
        player.play(0);
        PlaybackModel model;
        runScheduled(player, model, longest, 0, 10, 10);
        player.seek(10, player.truth(10) - 0.4);
        const ScheduledWatch w =
            runScheduled(player, model, longest, 10, 40, 10 + 10 * longest + 4);
        EXPECT_LT(w.largestBackStep, 0.005);
        EXPECT_LT(quantile(w.errors, 0.95), 0.05);
        EXPECT_LT(w.reads / 30.0, 1 / longest + 2);
    }
}

TEST(PlaybackModel, PausesAtTheReportedPositionEvenALittleBehind) {
    for (const double poll : {0.1, 0.35}) {
        SCOPED_TRACE(poll);
        SimPlayer player(Reports::Sampled, 0.1);
        player.seek(0, 10);
        player.play(0);
        PlaybackModel model;
        PollClock polls(poll, 0.001);
        run(player, model, polls, 0, 5.05, 5);
        player.pause(5.05);
        run(player, model, polls, 5.05, 6, 6);
        EXPECT_FALSE(model.playing());
        EXPECT_EQ(model.position(6.0), player.read(5.9).position);
        EXPECT_EQ(model.position(60.0), model.position(6.0));
        // Played again: from where it stood.
        player.play(8.0);
        model.reanchor(player.read(8.0), 8.0);
        EXPECT_TRUE(model.playing());
        EXPECT_NEAR(*model.position(8.5), player.truth(8.5), 0.1);
    }
}

TEST(PlaybackModel, SeeksTakeEffectAtOnceForwardAndBack) {
    struct Case {
        std::string name;
        double to;
        bool signalled; // Seeked heard, or only the next reading tells
    } cases[] = {
        {"forward, signalled", 400, true},     {"back, signalled", 20, true},
        {"back 0.5 s, signalled", 29.5, true}, {"forward, read", 400, false},
        {"back 10 s, read", 20, false},        {"forward 2 s, read", 32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimPlayer player(Reports::Sampled, 0.5);
        player.seek(0, 0);
        player.play(0);
        PlaybackModel model;
        PollClock polls(0.35, 0.002);
        run(player, model, polls, 0, 30, 30);
        player.seek(30, c.to);
        if (c.signalled)
            model.reanchor({true, c.to, 1.0}, 30);
        const double firstRead = polls.peek() + 0.02;
        run(player, model, polls, 30, firstRead, 30);
        EXPECT_NEAR(*model.position(firstRead), player.truth(firstRead), 0.6);
        const Watch w = run(player, model, polls, firstRead, 45, 40);
        EXPECT_LT(quantile(w.errors, 0.95), 0.1);
        EXPECT_LT(w.largestBackStep, 0.005);
    }
}

// A position in steps finer than 50 ms (mpv's frames, or exact): a seek
// nobody signalled of 0.4 s or more, either way, is followed by the first
// reading after it, at 1x and 1.5x; a short step back is no longer taken
// for a late step of a coarse player.
TEST(PlaybackModel, AContinuousPlayerFollowsAnUnsignalledSeekOfFourTenthsAtOnce) {
    struct Case {
        Reports reports;
        double step, rate;
        double by; // seconds of the seek
    } cases[] = {
        {Reports::Frames, 1 / 24.0, 1, -0.4},  {Reports::Frames, 1 / 24.0, 1, -0.45},
        {Reports::Frames, 1 / 24.0, 1, -0.8},  {Reports::Frames, 1 / 24.0, 1, 0.4},
        {Reports::Frames, 1 / 24.0, 1, 0.8},   {Reports::Frames, 1 / 24.0, 1.5, -0.45},
        {Reports::Frames, 1 / 30.0, 1.5, 0.6}, {Reports::Exactly, 1, 1, -0.4},
        {Reports::Exactly, 1, 1.5, -0.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.reports == Reports::Frames ? "frames " : "exact ")
                                        << c.by << " s at " << c.rate << "x");
        SimPlayer player(c.reports, c.step, c.rate);
        player.seek(0, 0);
        player.play(0);
        PlaybackModel model;
        runScheduled(player, model, 0.35, 0, 30, 30);
        ASSERT_TRUE(model.continuous());
        player.seek(30, player.truth(30) + c.by);
        const double at = std::max(model.nextReadAt(0.35), 30.001); // the next reading
        model.observe(player.read(at), at);
        EXPECT_NEAR(*model.position(at + 0.01), player.truth(at + 0.01), c.step / 2 + 0.005);
    }
}

// Firefox: whole seconds in Position, the exact time in every Seeked (sent
// at each pause, play and seek). Paused, the model shows the exact time,
// whether the Seeked came before or after the reading that saw the pause;
// after play it starts from it; a seek while paused moves it; a later
// reading that disagrees (moved without a signal) is taken as it is.
TEST(PlaybackModel, ExactPositionsSaidAtPauseAndPlayAreKept) {
    struct Case {
        const char* what;
        double heardAfter; // seconds between the pause (or play) and its Seeked
        double poll;       // seconds between readings
    } cases[] = {
        {"Seeked before the next reading", 0.005, 0.35},
        {"Seeked after the reading that saw the pause", 0.2, 0.1},
        {"Seeked just after the reading, read often", 0.03, 0.1},
        {"Seeked late, read slowly", 0.3, 0.35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimPlayer player(Reports::Floored, 1.0);
        player.seek(0, 10.25);
        player.play(0);
        PlaybackModel model;
        PollClock polls(c.poll, 0.003);
        run(player, model, polls, 0, 10, 10);
        const auto seeked = [&](double at) {
            run(player, model, polls, polls.peek() - 0.001 < at ? at - 0.001 : at, at, 1e9);
            model.exactAt(player.truth(at), at);
        };
        player.pause(10.63); // at 20.88
        seeked(10.63 + c.heardAfter);
        run(player, model, polls, 10.63 + c.heardAfter, 13, 1e9);
        EXPECT_NEAR(*model.position(13), 20.88, 1e-6);

        player.play(13.0);
        seeked(13.0 + c.heardAfter);
        const Watch w = run(player, model, polls, 13.0 + c.heardAfter, 15, 13.5);
        EXPECT_LT(quantile(w.errors, 1.0), 0.01); // the lead's slow release, 0.3 %
        EXPECT_LT(w.largestBackStep, 0.001);

        player.pause(15.2);
        seeked(15.2 + c.heardAfter);
        run(player, model, polls, 15.2 + c.heardAfter, 16, 1e9);
        player.seek(16, 42.42); // paused
        seeked(16 + c.heardAfter);
        run(player, model, polls, 16 + c.heardAfter, 17, 1e9);
        EXPECT_NEAR(*model.position(17), 42.42, 1e-6);
        player.seek(17, 50.5); // no Seeked: the reading says it moved
        run(player, model, polls, 17, 18, 1e9);
        EXPECT_NEAR(*model.position(18), 50.0, 1e-6);
    }
}

// VLC in full screen says Seeked at many of its own steps (its seek test
// takes a position event a millisecond off its projection for a seek), with
// the stepped position, heard some time later: close to the model they are
// no news, and the model stays lifted to the bound, neither anchored at each
// stale step nor stepping back; a real seek said the same way is followed at once.
TEST(PlaybackModel, SeekedAtEveryStepIsAReadingAndARealSeekAnAnchor) {
    for (const double rate : {1.0, 1.5015015602111816}) {
        SCOPED_TRACE(rate);
        const double step = 0.26 * rate; // VLC's, about
        double from = 100;               // the truth: from + rate * t
        const auto reported = [&](double t) {
            return from + step * std::floor(rate * t / step + 1e-9);
        };
        PlaybackModel model;
        double next = 0, lastSaid = from, largestBackStep = 0;
        std::optional<double> shown;
        std::vector<double> errors;
        std::vector<std::pair<double, double>> said; // Seeked on its way: position, heard at
        int steps = 0;
        for (int i = 0; i < 30000; ++i) {
            const double t = i * 0.001;
            if (reported(t) != lastSaid) { // heard after the step, often late on a busy machine
                lastSaid = reported(t);
                said.push_back({lastSaid, t + (++steps % 2 ? 0.1 : 0.003)});
            }
            while (!said.empty() && said.front().second <= t) {
                model.exactAt(said.front().first, said.front().second);
                said.erase(said.begin());
            }
            if (t >= next) {
                model.observe({true, reported(t), rate}, t);
                next = std::max(model.nextReadAt(1.0), t + 0.001);
            }
            const auto p = model.position(t);
            if (shown && p)
                largestBackStep = std::max(largestBackStep, *shown - *p);
            shown = p;
            if (t > 10 && p)
                errors.push_back(*p - (from + rate * t));
        }
        EXPECT_LT(quantile(errors, 0.5), 0.03);
        EXPECT_LT(quantile(errors, 0.95), 0.06);
        EXPECT_LT(largestBackStep, 0.005);

        from -= 0.5; // a real seek back, said the same way
        model.exactAt(from + rate * 30.003, 30.003);
        EXPECT_NEAR(*model.position(30.01), from + rate * 30.01, 0.01);
    }
}

TEST(PlaybackModel, WholeSecondsAfterASeekToHalfASecondNeverStepBack) {
    // Seeked says 87.5; the player then reports 87.0 until its clock reaches 88.
    SimPlayer player(Reports::Floored, 1.0);
    player.seek(0, 40);
    player.play(0);
    PlaybackModel model;
    PollClock polls(0.1, 0.004);
    run(player, model, polls, 0, 10, 10);
    ASSERT_TRUE(model.wholeSeconds());
    EXPECT_GE(model.stallAfter(), 1.5);
    player.seek(10, 87.5);
    model.reanchor({true, 87.5, 1.0}, 10);
    const Watch w = run(player, model, polls, 10, 20, 10);
    EXPECT_LT(w.largestBackStep, 0.005);
    EXPECT_LT(quantile(w.errors, 0.95), 0.06);
    EXPECT_FALSE(model.stalled());
}

TEST(PlaybackModel, RateChangesAreFollowed) {
    struct Case {
        std::string name;
        double from, to;
        bool signalled;
    } cases[] = {
        {"1 to 1.5, signalled", 1.0, 1.5, true},
        {"1.5 to 1, signalled", 1.5, 1.0, true},
        {"1 to 1.5, read", 1.0, 1.5, false},
        {"1 to 2, read", 1.0, 2.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimPlayer player(Reports::Sampled, 0.1, c.from);
        player.seek(0, 100);
        player.play(0);
        PlaybackModel model;
        PollClock polls(0.35, 0.002);
        run(player, model, polls, 0, 20.02, 20.02);
        player.setRate(20.02, c.to);
        if (c.signalled)
            model.reanchor(player.read(20.02), 20.02);
        const Watch w = run(player, model, polls, 20.02, 40, 21);
        EXPECT_LT(quantile(w.errors, 0.5), 0.05);
        EXPECT_LT(quantile(w.errors, 0.95), 0.12);
        EXPECT_LT(w.largestBackStep, 0.005);
    }
}

TEST(PlaybackModel, APositionThatStopsMovingLongerThanAStepIsAStall) {
    struct Case {
        std::string name;
        Reports reports;
        double step, poll;
    } cases[] = {
        {"exact", Reports::Exactly, 1.0, 0.1},
        {"whole seconds", Reports::Floored, 1.0, 0.1},
        {"500 ms steps, poll", Reports::Sampled, 0.5, 0.35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimPlayer player(c.reports, c.step);
        player.seek(0, 50);
        player.play(0);
        PlaybackModel model;
        PollClock polls(c.poll, 0.003);
        // No stall while it steps, however coarse the steps.
        run(player, model, polls, 0, 20, 20);
        EXPECT_FALSE(model.stalled());

        player.stallFor(20, 5);
        double stalledAt = -1;
        for (double t = 20; t < 25; t += 0.01) {
            while (polls.peek() <= t) {
                const double at = polls.next();
                model.observe(player.readWithStall(at), at);
            }
            if (model.stalled() && stalledAt < 0)
                stalledAt = t;
        }
        ASSERT_GT(stalledAt, 0);
        EXPECT_GT(stalledAt - 20, 1.0);
        EXPECT_LT(stalledAt - 20, model.stallAfter() + c.step + c.poll * 1.25 + 0.02);
        EXPECT_EQ(model.line().rate, 0.0);
        EXPECT_NEAR(*model.position(24.9), player.truthWithStall(24.9), c.step + 0.001);

        // Moving again: followed from there.
        for (double t = 25; t < 27; t += 0.01)
            while (polls.peek() <= t) {
                const double at = polls.next();
                model.observe(player.readWithStall(at), at);
            }
        EXPECT_FALSE(model.stalled());
        EXPECT_NEAR(*model.position(27), player.truthWithStall(27), c.step + 0.05);
    }
}

TEST(PlaybackModel, AReadingThatWasAheadOnceIsNotHeldForever) {
    for (const double poll : {0.1, 0.35}) {
        SCOPED_TRACE(poll);
        SimPlayer player(Reports::Sampled, 0.1);
        player.seek(0, 20);
        player.play(0);
        PlaybackModel model;
        PollClock polls(poll, 0.003);
        run(player, model, polls, 0, 5, 5);
        // One reading 0.4 s ahead of the truth (a player's start-up, say).
        const double at = polls.next();
        model.observe({true, player.truth(at) + 0.4, 1.0}, at);
        const Watch w = run(player, model, polls, at, 30, 15);
        EXPECT_LT(quantile(w.errors, 0.95), poll * 0.5 + 0.03);
        EXPECT_LT(w.largestBackStep, 0.005); // let go of by running slower, not by a jump back
    }
}

TEST(PlaybackModel, NothingBeforeTheFirstReadingAndResetForgets) {
    PlaybackModel model;
    EXPECT_EQ(model.position(1), std::nullopt);
    model.observe({true, 5, 1}, 1);
    EXPECT_EQ(model.position(2), 6.0);
    model.reset();
    EXPECT_FALSE(model.known());
    EXPECT_EQ(model.position(2), std::nullopt);
}

TEST(PlaybackModel, UnbelievableRatesFreezeOrAreBounded) {
    struct Case {
        double rate, expectedLineRate;
    } cases[] = {{0, 0}, {-1, 0}, {NAN, 0}, {INFINITY, 0}, {100, 16}, {0.5, 0.5}};
    for (const Case& c : cases) {
        PlaybackModel model;
        model.observe({true, 5, c.rate}, 1);
        EXPECT_EQ(model.line().rate, c.expectedLineRate) << c.rate;
    }
}
