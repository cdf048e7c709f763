#pragma once
// Running applications on Linux: the MPRIS players on the session bus. The
// identity is a player identity (see MprisPlayerChoice.h); the process id is
// the one the bus daemon reports for the connection that owns the player's
// bus name (org.freedesktop.DBus.GetConnectionUnixProcessID).

#include "platform/RunningApps.h"

namespace caplumina {

namespace mpris {
class MprisBus;
}

class MprisRunningApps final : public RunningApps {
public:
    explicit MprisRunningApps(mpris::MprisBus& bus) : bus_(bus) {}

    /// The process id of the player that counts for `identity` (at most one),
    /// or none when no such player is on the bus.
    std::vector<int> processIdentifiers(const std::string& identity) const override;
    /// The Fullscreen property of the player that counts, where it publishes one.
    std::optional<bool> saysFullscreen(const std::string& identity) const override;

private:
    mpris::MprisBus& bus_;
};

} // namespace caplumina
