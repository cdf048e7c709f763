#pragma once
// Steering the followed player: where it stands, what it allows, and the
// commands it takes (seek, pause, play). Each OS carries the commands out in
// its own terms: MPRIS methods on Linux, the TV app's scripting on macOS.
// Every call may wait on the player, so only the steering thread makes them
// (see sync/PlayerSteering.h); which command to send is decided there.

#include <optional>
#include <string>

namespace caplumina {

/// What the followed player reports for steering.
struct SteerableState {
    bool canControl = false; // it takes commands at all
    bool canSeek = false;
    bool canPause = false;
    bool canPlay = false;
    bool playing = false;
    std::optional<double> position; // seconds on its timeline, read just now
    double rate = 1.0;              // position seconds per second while playing
    /// The current item's id for an absolute seek (MPRIS "mpris:trackid");
    /// empty where the player has none or needs none.
    std::string trackId;
    /// Whether the player seeks to an absolute position without a track id
    /// (the TV app's "set player position").
    bool absoluteSeekWithoutTrack = false;
    /// Whether the position is that of the frame on screen (mpv), which
    /// stands while the frame shows; otherwise a position that stands while
    /// playing is one the player has not refreshed yet (VLC: 4 times a second).
    bool positionIsShownFrame = false;
};

/// One command to the player.
struct PlayerCommand {
    enum class Kind {
        SetPosition, // to `seconds`, of item `trackId`
        Seek,        // by `seconds` from where it is
        Pause,
        Play,
    };
    Kind kind = Kind::Pause;
    double seconds = 0;
    std::string trackId;
    bool operator==(const PlayerCommand&) const = default;
};

/// How a read or a command ended.
enum class PlayerReply {
    Ok,
    NoPlayer, // no player is followed, or it left
    Failed,   // it answered with an error
    TimedOut, // no answer within the time allowed
};

class PlayerControl {
public:
    virtual ~PlayerControl() = default;
    /// Reads the followed player's state; blocks for at most `timeoutSeconds`.
    virtual PlayerReply read(SteerableState& state, double timeoutSeconds) = 0;
    /// Sends `command` to the player read last; blocks for at most `timeoutSeconds`.
    virtual PlayerReply execute(const PlayerCommand& command, double timeoutSeconds) = 0;
};

} // namespace caplumina
