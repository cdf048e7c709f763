#pragma once
// Steering the followed MPRIS player: one GetAll of its Player interface for
// the state (CanControl, CanSeek, CanPause, CanPlay, PlaybackStatus,
// Position, Rate, the item's mpris:trackid) and the methods SetPosition,
// Seek, Pause and Play. The player is the one the poller follows (the
// MprisBus's last choice), else the one it would choose now.
//
// Used by the steering thread alone: the calls block, on a private bus
// connection of that thread's (made on first use and again after a loss).

#include "platform/PlayerControl.h"

#include <string>

struct DBusConnection;

namespace caplumina {

namespace mpris {
class MprisBus;
}

class MprisPlayerControl final : public PlayerControl {
public:
    /// `bus` (shared with the poller) and `identity` (the player setting)
    /// must outlive this.
    MprisPlayerControl(mpris::MprisBus& bus, const std::string& identity);
    ~MprisPlayerControl() override;
    MprisPlayerControl(const MprisPlayerControl&) = delete;
    MprisPlayerControl& operator=(const MprisPlayerControl&) = delete;

    PlayerReply read(SteerableState& state, double timeoutSeconds) override;
    PlayerReply execute(const PlayerCommand& command, double timeoutSeconds) override;

private:
    DBusConnection* connection();

    mpris::MprisBus& bus_;
    const std::string& identity_;
    DBusConnection* conn_ = nullptr;
    std::string busName_; // of the player read last
};

} // namespace caplumina
