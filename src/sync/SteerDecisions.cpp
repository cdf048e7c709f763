/*
 * Turns an order and a reading of the player into a command, a refusal or nothing to do, and times
 * a pause at a position. Nothing here calls the player or reads a clock; the only state kept
 * between calls is in PositionEstimate, whose caller passes the time in. For a timed pause, at()
 * supplies the position, commandFor() the Pause command, and pauseAtStep() says whether to send it
 * now, wait or give up.
 */
#include "sync/SteerDecisions.h"

#include <algorithm>
#include <cmath>

namespace caplumina {

namespace {

// MPRIS's id for "no track": an absolute seek with it is ignored.
constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

SteerChoice refused(const char* why) {
    return SteerChoice{std::nullopt, why};
}

SteerChoice seekChoice(double to, const SteerableState& s) {
    if (!s.canSeek)
        return refused(steer::kCannotSeekHint);
    to = std::max(to, 0.0);
    // An absolute seek needs a real track id unless the player seeks without one. Otherwise the
    // distance is sent, which needs a known position: from 58.0 to 61.2 is a Seek of 3.2.
    if (s.absoluteSeekWithoutTrack || (!s.trackId.empty() && s.trackId != kNoTrack))
        return SteerChoice{PlayerCommand{PlayerCommand::Kind::SetPosition, to, s.trackId}, {}};
    if (!s.position)
        return refused(steer::kNoPositionHint);
    return SteerChoice{PlayerCommand{PlayerCommand::Kind::Seek, to - *s.position, {}}, {}};
}

} // namespace

SteerChoice commandFor(const SteerOrder& order, const SteerableState& s) {
    if (!s.canControl)
        return refused(steer::kCannotControlHint);
    switch (order.kind) {
    case SteerOrder::Kind::SeekTo:
        return seekChoice(order.position, s);
    case SteerOrder::Kind::Pause:
    case SteerOrder::Kind::PauseAt:
        if (!s.canPause)
            return refused(steer::kCannotPauseHint);
        if (!s.playing)
            return {};
        return SteerChoice{PlayerCommand{PlayerCommand::Kind::Pause, 0, {}}, {}};
    case SteerOrder::Kind::Play:
        if (!s.canPlay)
            return refused(steer::kCannotPlayHint);
        if (s.playing)
            return {};
        return SteerChoice{PlayerCommand{PlayerCommand::Kind::Play, 0, {}}, {}};
    }
    return {};
}

SteerAvailability steerAvailability(const std::optional<SteerableState>& state) {
    if (!state)
        return {false, false, steer::kNoPlayerHint};
    if (!state->canControl)
        return {false, false, steer::kCannotControlHint};
    // Pausing is offered only if the player can also play again. When seeking is missing too, its
    // hint is the one shown.
    SteerAvailability a{state->canSeek, state->canPause && state->canPlay, {}};
    if (!a.seek)
        a.hint = steer::kCannotSeekHint;
    else if (!a.pause)
        a.hint = state->canPause ? steer::kCannotPlayHint : steer::kCannotPauseHint;
    return a;
}

PauseStep pauseAtStep(const SteerableState& s, double target) {
    if (!s.playing || !s.position || s.rate <= 0)
        return {PauseStep::Kind::GiveUp, 0};
    // Dividing by the rate turns position into waiting time: 3 seconds of position at rate 1.5 is
    // 2 seconds. The check above rules out a zero rate.
    const double ahead = (target - *s.position) / s.rate; // seconds of play left
    // Slightly late still pauses: 0.3 seconds past the target is PauseNow, 0.8 is GiveUp.
    if (ahead <= 0)
        return -ahead > steer::kPastTargetGiveUp ? PauseStep{PauseStep::Kind::GiveUp, 0}
                                                 : PauseStep{PauseStep::Kind::PauseNow, 0};
    if (ahead > steer::kFarTargetGiveUp)
        return {PauseStep::Kind::GiveUp, 0};
    // Near the target the player is read often, so that a position it
    // refreshes now and then is seen soon after each refresh; at the last the
    // reading is taken as the target is due.
    const double longest = ahead > steer::kNearTarget ? steer::kLongestWait : steer::kNearWait;
    // Stopping half a step short avoids a tiny last wait: with 0.025 left it waits 0.015, then the
    // remaining 0.010. With 1.0 left the clamp cuts the wait to 0.25.
    const double wait = ahead > longest ? ahead - longest / 2 : ahead;
    return {PauseStep::Kind::Wait, std::clamp(wait, steer::kShortestWait, longest)};
}

double PositionEstimate::at(const SteerableState& reading, double now) {
    if (!reading.position)
        return 0;
    const double p = *reading.position;
    // A paused player, an exact position, a first reading or a changed one is taken as it is and
    // restarts the count. Otherwise a reading of 60.0 first seen at 10.0 gives 60.4 at 10.4 at
    // rate 1.
    if (!reading.playing || reading.positionIsShownFrame || !value_ ||
        std::abs(p - *value_) > 1e-6) {
        value_ = p;
        since_ = now;
        return p;
    }
    return *value_ + (now - since_) * reading.rate;
}

} // namespace caplumina
