#include "sync/SteerDecisions.h"

#include <algorithm>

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
    const double ahead = (target - *s.position) / s.rate; // seconds of play left
    if (ahead <= 0)
        return -ahead > steer::kPastTargetGiveUp ? PauseStep{PauseStep::Kind::GiveUp, 0}
                                                 : PauseStep{PauseStep::Kind::PauseNow, 0};
    if (ahead > steer::kFarTargetGiveUp)
        return {PauseStep::Kind::GiveUp, 0};
    // Close by, the reading is taken a moment after the target is due: a
    // player whose position steps by frames reaches it there.
    const double wait = ahead > steer::kLongestWait ? ahead - steer::kLongestWait / 2 : ahead;
    return {PauseStep::Kind::Wait, std::clamp(wait, steer::kShortestWait, steer::kLongestWait)};
}

} // namespace caplumina
