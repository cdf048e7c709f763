#pragma once
// What steering the player decides, apart from the thread that carries it
// out: the command for each request given what the player allows, what the
// menu and keys may offer, and how a pause at a given position is timed.

#include "platform/PlayerControl.h"

#include <optional>
#include <string>

namespace caplumina {

/// What the controller asks of the player, in player seconds.
struct SteerOrder {
    enum class Kind {
        SeekTo, // to `position`
        Pause,
        Play,
        PauseAt, // pause once it has played to `position`, never before
    };
    Kind kind = Kind::Pause;
    double position = 0;
    bool operator==(const SteerOrder&) const = default;
};

/// The command for an order, or why there is none. Neither a command nor a
/// refusal: nothing needs doing (pausing a paused player).
struct SteerChoice {
    std::optional<PlayerCommand> command;
    std::string refusal; // a hint for the user
};

/// The command for `order` (SeekTo, Pause, Play) to a player in `state`: an
/// absolute seek with the item's id where the player gives one, else a seek
/// by the distance from where it is; refused when the player says it cannot.
SteerChoice commandFor(const SteerOrder& order, const SteerableState& state);

/// What the study commands may offer now, and the hint when they may not.
struct SteerAvailability {
    bool seek = false;  // replay, previous, next, a click in the list of lines
    bool pause = false; // pause at each line's end, pause while hovering
    std::string hint;   // why something is not offered; empty when all is
    bool operator==(const SteerAvailability&) const = default;
};

/// From the last state read (none: no player answered yet, or none is followed).
SteerAvailability steerAvailability(const std::optional<SteerableState>& state);

/// The next step of a pause at `target` (player seconds).
struct PauseStep {
    enum class Kind {
        PauseNow,
        Wait,   // read again after `seconds`
        GiveUp, // it is not playing towards the target (paused, or sought away)
    };
    Kind kind = Kind::GiveUp;
    double seconds = 0;
    bool operator==(const PauseStep&) const = default;
};

/// From a fresh reading: pause once the position has reached the target;
/// before that, wait for most of the time left and read again, so the pause
/// lands just after the target however the reading's clock drifts.
PauseStep pauseAtStep(const SteerableState& state, double target);

/// The position a pause goes by, from readings of a player that refreshes
/// its position only now and then: a reading that stands while playing is
/// carried on from the moment it was first seen. That moment is at or after
/// the player's own, so the estimate is never ahead of the truth.
class PositionEstimate {
public:
    /// The estimate at uptime `now` from a reading taken then.
    double at(const SteerableState& reading, double now);

private:
    std::optional<double> value_; // the reading last seen to change
    double since_ = 0;            // when it was first seen
};

namespace steer {
inline constexpr double kPastTargetGiveUp = 0.5; // seconds past the target: sought past it
inline constexpr double kFarTargetGiveUp = 5.0;  // seconds of play ahead: sought away
inline constexpr double kLongestWait = 0.25;     // between two readings while waiting
inline constexpr double kNearTarget = 0.6;       // seconds of play left: read often
inline constexpr double kNearWait = 0.02;        // between readings then, to see a refresh soon
inline constexpr double kShortestWait = 0.004;
inline constexpr const char* kNoPlayerHint = "No player to steer";
inline constexpr const char* kCannotControlHint = "The player does not take commands";
inline constexpr const char* kCannotSeekHint = "The player cannot seek";
inline constexpr const char* kCannotPauseHint = "The player cannot pause";
inline constexpr const char* kCannotPlayHint = "The player cannot play";
inline constexpr const char* kNoPositionHint = "The player reports no position to seek from";
} // namespace steer

} // namespace caplumina
