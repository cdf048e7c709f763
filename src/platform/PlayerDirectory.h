#pragma once
// Which desktop player counts as the one to follow, where the platform lets
// the user choose it (on Linux: an MPRIS player on the session bus). The
// preferences window lists the players, shows which one is followed and
// stores the choice; the platform only answers.

#include <optional>
#include <string>
#include <vector>

namespace caplumina {

class PlayerDirectory {
public:
    virtual ~PlayerDirectory() = default;
    /// Whether the user chooses the player here (false where the player is fixed).
    virtual bool hasPlayerChoice() const = 0;
    /// The names of the players running now ("mpv", "firefox"), in no particular
    /// order and possibly repeated; empty when none runs or the list is unreadable.
    /// Answers quickly enough to be asked on the main thread.
    virtual std::vector<std::string> players() = 0;
    /// The player setting this run follows, read at start ("mpv"); empty when
    /// it follows whichever player is playing.
    virtual std::string playerInUse() const = 0;
    /// The player followed last ("org.mpris.MediaPlayer2.mpv"); none before the first.
    virtual std::optional<std::string> followedPlayer() const = 0;
};

/// The directory of a platform (or a headless run) without a player choice.
class NoPlayerChoice final : public PlayerDirectory {
public:
    bool hasPlayerChoice() const override { return false; }
    std::vector<std::string> players() override { return {}; }
    std::string playerInUse() const override { return {}; }
    std::optional<std::string> followedPlayer() const override { return std::nullopt; }
};

} // namespace caplumina
