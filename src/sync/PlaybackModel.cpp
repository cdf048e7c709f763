#include "sync/PlaybackModel.h"

#include <algorithm>
#include <cmath>

namespace caplumina {

namespace {
constexpr double kSame = 0.001;         // positions closer than this count as unchanged
constexpr double kRelease = 0.003;      // share of the time played by which a lead is let go
constexpr double kDefaultStep = 1.0;    // until learned: the coarsest stepping player known
constexpr double kStallSteps = 1.5;     // an unchanged position for this many steps is a stall
constexpr double kMinStall = 1.0;       // seconds of playback, however fine the steps
constexpr double kJumpSteps = 1.5;      // a position this many steps (plus the margin)
constexpr double kJumpMargin = 0.5;     // below the model's is a jump back, not a late step
constexpr double kLeadTolerance = 0.03; // seconds by which the readings may all lag the model,
                                        // or half the playback between two readings
constexpr double kLeadCorrection = 0.5; // share of a lead beyond that given up at a step
constexpr double kMaxRate = 16;         // rates above this are not believed
constexpr double kRateTolerance = 1e-6;

double usableRate(double rate) {
    return std::isfinite(rate) && rate > 0 ? std::min(rate, kMaxRate) : 0.0;
}

bool onWholeSecond(double position) {
    return std::abs(position - std::round(position)) < kSame;
}
} // namespace

PlaybackLine PlaybackModel::line() const {
    return {base_, baseAt_, playing_ && !stalled_ ? rate_ : 0.0};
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
    playing_ = s.playing;
    stalled_ = false;
    rate_ = usableRate(s.rate);
    base_ = s.position;
    baseAt_ = at;
    lastRaw_ = s.position;
    lastChangeAt_ = at;
    lastReadAt_ = at;
    firstSinceAnchor_ = true;
    lagsKnown_ = 0;
}

void PlaybackModel::learnStep(double position, double at) {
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
}

void PlaybackModel::observe(const PlayerSample& s, double at) {
    if (!known_ || s.playing != playing_) {
        anchor(s, at);
        return;
    }
    if (!playing_) { // paused: the player's word is the position
        anchor(s, at);
        return;
    }
    if (std::abs(usableRate(s.rate) - rate_) > kRateTolerance) {
        // It changed somewhere since the last reading: take the middle.
        changeRate(s, at, (lastReadAt_ + at) / 2);
        return;
    }
    const double interval = at - lastReadAt_;
    readInterval_ = readInterval_ > 0 ? 0.8 * readInterval_ + 0.2 * interval : interval;
    lastReadAt_ = at;
    if (std::abs(s.position - lastRaw_) < kSame) {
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
    const double estimate = line().positionAt(at) - kRelease * rate_ * (at - lastChangeAt_);
    const double jump = jumpThreshold();
    learnStep(s.position, at);
    lastRaw_ = s.position;
    lastChangeAt_ = at;
    if (s.position < estimate - jump) {
        anchor(s, at); // it went back without saying so
        return;
    }
    base_ = std::max(estimate - unsupportedLead(estimate - s.position), s.position);
    baseAt_ = at;
}

double PlaybackModel::unsupportedLead(double lag) {
    // Some reading right after a step comes close to the model; when none of
    // the last few did, the model is ahead of what the readings support (a
    // reading that was ahead once), and gives up part of that lead.
    std::rotate(lags_.rbegin(), lags_.rbegin() + 1, lags_.rend());
    lags_[0] = std::max(lag, 0.0);
    lagsKnown_ = std::min<int>(lagsKnown_ + 1, static_cast<int>(lags_.size()));
    if (lagsKnown_ < static_cast<int>(lags_.size()))
        return 0;
    // Readings far apart land far after their steps, however true the model.
    const double tolerance = std::max(kLeadTolerance, 0.5 * rate_ * readInterval_);
    const double closest = *std::min_element(lags_.begin(), lags_.end());
    return closest > tolerance ? kLeadCorrection * (closest - tolerance) : 0.0;
}

void PlaybackModel::changeRate(const PlayerSample& s, double at, double changedAt) {
    const double estimate =
        stalled_ ? s.position
                 : line().positionAt(changedAt) + usableRate(s.rate) * (at - changedAt);
    const bool continuous = std::abs(estimate - s.position) < jumpThreshold();
    anchor(s, at);
    // The position itself did not jump: it goes on from where it was.
    if (continuous)
        base_ = std::max(estimate, s.position);
}

double PlaybackModel::jumpThreshold() const {
    return kJumpSteps * stepInterval() + kJumpMargin;
}

void PlaybackModel::reanchor(const PlayerSample& s, double at) {
    if (known_ && playing_ && s.playing && std::abs(usableRate(s.rate) - rate_) > kRateTolerance)
        changeRate(s, at, at);
    else
        anchor(s, at);
}

} // namespace caplumina
