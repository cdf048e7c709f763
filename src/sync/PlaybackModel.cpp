#include "sync/PlaybackModel.h"

#include <algorithm>
#include <cmath>

namespace caplumina {

namespace {
constexpr double kSame = 0.001;          // positions closer than this count as unchanged
constexpr double kRelease = 0.003;       // share of the time played by which a lead is let go
constexpr double kDefaultStep = 1.0;     // until learned: the coarsest stepping player known
constexpr double kStallSteps = 1.5;      // an unchanged position for this many steps is a stall
constexpr double kMinStall = 1.0;        // seconds of playback, however fine the steps
constexpr double kJumpSteps = 1.5;       // a position this many steps (plus the margin)
constexpr double kJumpMargin = 0.5;      // below the model's is a jump back, not a late step
constexpr double kContinuousJump = 0.25; // seconds: a continuous position this far off jumped
constexpr double kLeadTolerance = 0.03;  // seconds by which the readings may all lag the model,
                                         // or half a step or the playback between two readings
constexpr double kSlowdown = 0.2;        // share of the rate given up while a lead is unsupported
constexpr double kMaxRate = 16;          // rates above this are not believed
constexpr double kRateTolerance = 1e-6;

// The read schedule.
constexpr double kLearnRead = 0.04;    // seconds between readings while the steps are learned
constexpr int kStepsToLearn = 3;       // step sizes seen before the schedule trusts them
constexpr double kStepWeight = 0.2;    // share of a new step size in the smoothed one
constexpr double kSmallestStep = 0.01; // smaller moves are a player's jitter, not its steps
constexpr double kAim = 0.008;         // seconds after a foreseen step to read, or before it
constexpr int kStepsPerBracket = 4;    // foreseen steps read after between two read around one
constexpr double kRetryRead = 0.015;   // seconds until the next look at a step due
constexpr double kTightBracket = 0.05; // readings this close around a step tell when it came
constexpr double kRetryFor = 0.1;      // seconds after a foreseen step to keep looking for it
constexpr double kFineStep = 0.05;     // seconds: finer steps are read as a continuous position
constexpr double kFitSlack = 0.001;    // seconds: a fit this close below the model is taken

// Exact positions the player says (Seeked).
constexpr double kExactBeforePause = 0.1; // seconds: an exact position heard this long before
                                          // the last playing reading may still be the pause's
constexpr double kCoarsestReport = 1.0;   // seconds: a reading lies at most this far below it
constexpr double kSeekedAgrees = 0.15;    // seconds: a Seeked this close while playing is no seek

double usableRate(double rate) {
    return std::isfinite(rate) && rate > 0 ? std::min(rate, kMaxRate) : 0.0;
}

bool onWholeSecond(double position) {
    return std::abs(position - std::round(position)) < kSame;
}
} // namespace

PlaybackLine PlaybackModel::line() const {
    const double rate = playing_ && !stalled_ ? rate_ : 0.0;
    return {base_, baseAt_, rate * (1 - slowdown_)};
}

std::optional<double> PlaybackModel::position(double now) const {
    if (!known_)
        return std::nullopt;
    return line().positionAt(now);
}

double PlaybackModel::stepInterval() const {
    double step = learned_ == 0 ? kDefaultStep : 0.0;
    for (int i = 0; i < learned_; ++i)
        step = std::max(step, intervals_[static_cast<std::size_t>(i)]);
    return wholeSeconds_ ? std::max(step, 1.0) : step;
}

double PlaybackModel::stallAfter() const {
    const double playback = std::max(kStallSteps * stepInterval(), kMinStall);
    return playback / std::max(rate_, 0.1);
}

void PlaybackModel::anchor(const PlayerSample& s, double at) {
    known_ = true;
    showsFrames_ = s.showsFrames;
    playing_ = s.playing;
    stalled_ = false;
    slowdown_ = 0;
    rate_ = usableRate(s.rate);
    base_ = s.position - (s.playing ? frameShift() : 0);
    baseAt_ = at;
    fittedKnown_ = 0;
    fitFrom_ = at;
    lastRaw_ = s.position;
    lastChangeAt_ = at;
    lastReadAt_ = at;
    firstSinceAnchor_ = true;
    lagsKnown_ = 0;
    edgeKnown_ = false;
}

void PlaybackModel::takeExact(double reported, double heardAfter, double at) {
    if (!exact_ || exactAt_ < heardAfter - kExactBeforePause)
        return;
    const double now = *exact_ + (playing_ ? rate_ * (at - exactAt_) : 0.0);
    if (reported <= now + kSame && now - reported < kCoarsestReport) {
        base_ = now; // the same position, said exactly
        baseAt_ = at;
        return;
    }
    exact_.reset(); // it moved since: a seek nobody signalled
}

void PlaybackModel::exactAt(double position, double at) {
    exact_ = position;
    exactAt_ = at;
    if (!known_)
        return;
    if (!playing_) {
        base_ = position;
        baseAt_ = at;
        return;
    }
    // While playing, some players say so at many steps of their own (VLC
    // takes a position event a millisecond off its projection for a seek,
    // as its clock's corrections are, in full screen often): one close to
    // the model tells nothing the readings do not (taken as a bound, VLC's
    // would lift the cue ahead of its picture), only one further off is a
    // seek. Where the readings are whole seconds (Firefox's), an exact one
    // close by is still a tighter bound than they give.
    at = std::max(at, lastReadAt_); // never before a reading already taken
    const double modelled = line().positionAt(at);
    if (std::abs(position - modelled) >= kSeekedAgrees) {
        anchor({true, position, rate_, showsFrames_}, at);
    } else if (wholeSeconds_ && position > modelled) {
        base_ = position; // lifted, as by a reading, without learning steps from it
        baseAt_ = at;
    }
}

void PlaybackModel::learnStep(double position, double previousRead, double at) {
    wholeRun_ = onWholeSecond(position) ? wholeRun_ + 1 : 0;
    wholeSeconds_ = wholeRun_ >= 3;
    // The first change after an anchor measures from the anchor, not from a step.
    if (firstSinceAnchor_) {
        firstSinceAnchor_ = false;
        return;
    }
    std::rotate(intervals_.rbegin(), intervals_.rbegin() + 1, intervals_.rend());
    intervals_[0] = (at - lastChangeAt_) * rate_;
    learned_ = std::min<int>(learned_ + 1, static_cast<int>(intervals_.size()));

    // The step's size: while learning, readings are quick and see single
    // steps, the smallest of them; later only two readings less than a step
    // apart see a single step (a change may span several, and a count of
    // them could settle on a wrong fraction).
    const double moved = position - lastRaw_;
    if (moved < kSmallestStep)
        return;
    if (stepsLearned_ < kStepsToLearn) {
        step_ = stepsLearned_ == 0 ? moved : std::min(step_, moved);
        if (++stepsLearned_ == kStepsToLearn)
            continuous_ = !steppedUnseen_;
    } else if (!continuous_ && rate_ > 0 && (at - previousRead) * rate_ < step_ &&
               moved < 1.5 * step_) {
        step_ += kStepWeight * (moved - step_);
    }
}

double PlaybackModel::predictedEdgeBefore(double at) const {
    const double stepWall = learnedStep() / rate_;
    return edgeAt_ + std::floor((at - edgeAt_) / stepWall) * stepWall;
}

void PlaybackModel::learnEdge(double previousRead, double at, double moved) {
    // From the readings alone, never from the model (whose error would then
    // steer the readings): a step between two close readings came between
    // them; otherwise the steps moved over count along the foreseen ones, and
    // when the last of them is seen before it was foreseen, the foreseen
    // ones start earlier.
    if (at - previousRead <= kTightBracket || !edgeKnown_ || step_ <= 0 || rate_ <= 0) {
        edgeAt_ = (previousRead + at) / 2;
        sinceBracket_ = 0;
    } else {
        ++sinceBracket_;
        const double steps = std::max(1.0, std::round(moved / learnedStep()));
        const double foreseen = edgeAt_ + steps * learnedStep() / rate_;
        edgeAt_ = foreseen <= at ? std::max(foreseen, previousRead) : at - kRetryRead;
    }
    edgeKnown_ = true;
}

double PlaybackModel::frameShift() const {
    // The frame shown is the one nearest the sound: half a step either way.
    return showsFrames_ && step_ > 0 && !fineSteps() ? step_ / 2 : 0.0;
}

void PlaybackModel::fit(double position, double at) {
    std::rotate(fitted_.rbegin(), fitted_.rbegin() + 1, fitted_.rend());
    fitted_[0] = position - rate_ * (at - fitFrom_);
    fittedKnown_ = std::min<int>(fittedKnown_ + 1, static_cast<int>(fitted_.size()));
    if (!fineSteps())
        return;
    auto known = fitted_;
    const auto end = known.begin() + fittedKnown_;
    const auto middle = known.begin() + fittedKnown_ / 2;
    std::nth_element(known.begin(), middle, end);
    const double target = *middle + rate_ * (at - fitFrom_);
    const double current = line().positionAt(at);
    if (target >= current - kFitSlack) {
        base_ = target;
        slowdown_ = 0;
    } else { // met by the next reading, running slower meanwhile
        base_ = current;
        const double until = std::max(readInterval_, kLearnRead);
        slowdown_ = std::min(kSlowdown, (current - target) / (rate_ * until));
    }
    baseAt_ = at;
}

void PlaybackModel::observe(const PlayerSample& s, double at) {
    if (!known_ || s.playing != playing_ || !playing_) {
        // A new status, or paused: the player's word is the position, or the
        // exact one it said since the last reading (since it last played).
        const double heardAfter = s.playing ? lastReadAt_ : playingReadAt_;
        anchor(s, at);
        takeExact(s.position, heardAfter, at);
        if (s.playing)
            playingReadAt_ = at;
        return;
    }
    playingReadAt_ = at;
    if (std::abs(usableRate(s.rate) - rate_) > kRateTolerance) {
        // It changed somewhere since the last reading: take the middle.
        changeRate(s, at, (lastReadAt_ + at) / 2);
        return;
    }
    const double previousRead = lastReadAt_;
    const double interval = at - previousRead;
    readInterval_ = readInterval_ > 0 ? 0.8 * readInterval_ + 0.2 * interval : interval;
    lastReadAt_ = at;
    if (std::abs(s.position - lastRaw_) < kSame) {
        if (stepsLearned_ < kStepsToLearn && !firstSinceAnchor_)
            steppedUnseen_ = true;
        else if (continuous_)
            continuous_ = false; // it held still: read it as a stepping one
        if (!stalled_ && at - lastChangeAt_ > stallAfter()) {
            stalled_ = true; // held at what it reports until it moves again
            base_ = s.position;
            baseAt_ = at;
        }
        return;
    }
    if (stalled_) {
        anchor(s, at);
        return;
    }
    double estimate = line().positionAt(at) - kRelease * rate_ * (at - lastChangeAt_);
    const double jump = jumpThreshold();
    const double moved = s.position - lastRaw_;
    const double shiftBefore = frameShift();
    learnStep(s.position, previousRead, at);
    lastRaw_ = s.position;
    lastChangeAt_ = at;
    const double shift = frameShift();
    const double bound = s.position - shift;
    if (std::abs(bound - estimate) > jump) {
        anchor(s, at); // it jumped without saying so: a seek
        return;
    }
    learnEdge(previousRead, at, moved);
    fit(s.position, at);
    if (fineSteps())
        return;
    if (std::abs(shift - shiftBefore) > kSame) {
        // The frames' length just learned (once per player): the bounds so
        // far were half a step high.
        estimate -= shift - shiftBefore;
        lagsKnown_ = 0;
    }
    const double lag = estimate - bound;
    slowdown_ = unsupportedLead(lag) && lag > 0 ? kSlowdown : 0.0;
    base_ = std::max(estimate, bound);
    baseAt_ = at;
}

bool PlaybackModel::unsupportedLead(double lag) {
    // Some reading right after a step comes close to the model; when none of
    // the last few did, the model is ahead of what the readings support (a
    // reading that was ahead once).
    std::rotate(lags_.rbegin(), lags_.rbegin() + 1, lags_.rend());
    lags_[0] = std::max(lag, 0.0);
    lagsKnown_ = std::min<int>(lagsKnown_ + 1, static_cast<int>(lags_.size()));
    if (lagsKnown_ < static_cast<int>(lags_.size()))
        return false;
    // A reading lands anywhere within a step, and readings far apart land
    // far after their steps, however true the model.
    const double spread =
        step_ > 0 ? std::min(step_, rate_ * readInterval_) : rate_ * readInterval_;
    const double tolerance = std::max(kLeadTolerance, 0.5 * spread);
    return *std::min_element(lags_.begin(), lags_.end()) > tolerance;
}

void PlaybackModel::changeRate(const PlayerSample& s, double at, double changedAt) {
    const double estimate =
        stalled_ ? s.position
                 : line().positionAt(changedAt) + usableRate(s.rate) * (at - changedAt);
    const bool continuous = std::abs(estimate - s.position) < jumpThreshold();
    anchor(s, at);
    // A step's playback length may change with the rate: learned again.
    stepsLearned_ = 0;
    steppedUnseen_ = false;
    continuous_ = false;
    // The position itself did not jump: it goes on from where it was.
    if (continuous)
        base_ = std::max(estimate, base_);
}

double PlaybackModel::jumpThreshold() const {
    // A position in steps finer than 50 ms scatters by a frame or so: a
    // move of a few tenths is a seek, to be followed at once (the shown time
    // holds back only steps under 0.4 s). The time between two readings is
    // no step of such a player.
    if (fineSteps())
        return kContinuousJump;
    return kJumpSteps * stepInterval() + kJumpMargin;
}

void PlaybackModel::reanchor(const PlayerSample& s, double at) {
    const double previousRead = lastReadAt_;
    if (known_ && playing_ && s.playing && std::abs(usableRate(s.rate) - rate_) > kRateTolerance)
        changeRate(s, at, at);
    else
        anchor(s, at);
    takeExact(s.position, s.playing ? previousRead : playingReadAt_, at);
    if (s.playing)
        playingReadAt_ = at;
}

bool PlaybackModel::fineSteps() const {
    return stepsLearned_ >= kStepsToLearn && rate_ > 0 && learnedStep() / rate_ < kFineStep;
}

bool PlaybackModel::continuous() const {
    return continuous_ || fineSteps();
}

double PlaybackModel::nextReadAt(double longest) const {
    const double last = lastReadAt_;
    if (!known_ || !playing_ || stalled_ || rate_ <= 0)
        return last + longest;
    if (stepsLearned_ < kStepsToLearn || (!continuous_ && !edgeKnown_))
        return last + std::min(kLearnRead, longest); // learning the steps, or where they fall
    if (continuous())
        return last + longest;
    // A stepping position: read just after a foreseen step, and now and then
    // just before one and again shortly until it shows, which tells when the
    // steps come (the reading that sees it comes within kRetryRead of it).
    const double stepWall = learnedStep() / rate_;
    const double due = edgeAt_ + stepWall; // the step after the one seen last
    if (last >= due - kAim - kRetryRead && last < due + std::min(stepWall, kRetryFor))
        return last + std::min(kRetryRead, longest); // due, or late
    const double aim = sinceBracket_ < kStepsPerBracket ? kAim : -kAim;
    // The last foreseen step within `longest`, or the next one when none is.
    const double latest = predictedEdgeBefore(last + longest - aim);
    const double edge = latest > edgeAt_ + stepWall / 2 && latest + aim > last
                            ? latest
                            : std::max(predictedEdgeBefore(last), edgeAt_) + stepWall;
    return std::max(edge + aim, last + 0.001);
}

} // namespace caplumina
