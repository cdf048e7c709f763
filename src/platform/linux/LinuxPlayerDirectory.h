#pragma once
// The players the user may follow on Linux: the MPRIS players on the session
// bus, asked on the main thread with a short limit so that a busy bus cannot
// freeze the preferences window.

#include "platform/PlayerDirectory.h"

namespace caplumina {

namespace mpris {
class MprisBus;
}

class LinuxPlayerDirectory final : public PlayerDirectory {
public:
    /// The longest wait for the bus's list of names.
    static constexpr int kListTimeoutMs = 300;

    /// `identity` is the one this run follows (see MprisPlayerChoice.h).
    LinuxPlayerDirectory(mpris::MprisBus& bus, const std::string& identity)
        : bus_(bus), identity_(identity) {}

    bool hasPlayerChoice() const override { return true; }
    /// The identities of the players on the bus ("firefox" for
    /// "org.mpris.MediaPlayer2.firefox.instance_1_58").
    std::vector<std::string> players() override;
    std::string playerInUse() const override;
    std::optional<std::string> followedPlayer() const override;

private:
    mpris::MprisBus& bus_;
    const std::string& identity_;
};

} // namespace caplumina
