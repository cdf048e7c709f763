#pragma once
// Which MPRIS player on the session bus is the one followed on Linux.
//
// A player is named by its identity: the first element of its bus name after
// "org.mpris.MediaPlayer2." ("mpv", "vlc", "firefox"), compared without regard
// to ASCII case, so "firefox" matches "org.mpris.MediaPlayer2.firefox.instance_1_58"
// too. The identity "*" (what an empty "PlayerName" setting becomes) stands for
// whichever player is playing. The poller, the running-applications lookup and
// the now-playing helper all apply choosePlayer() with the same identity, so
// they agree on one player.

#include <optional>
#include <string>
#include <vector>

namespace caplumina::mpris {

inline constexpr const char* BusPrefix = "org.mpris.MediaPlayer2.";
inline constexpr const char* ObjectPath = "/org/mpris/MediaPlayer2";
inline constexpr const char* PlayerInterface = "org.mpris.MediaPlayer2.Player";
/// The identity that follows whichever player is playing.
inline constexpr const char* AnyPlayer = "*";
/// The user-defaults key that names the player.
inline constexpr const char* PlayerNameKey = "PlayerName";
/// The environment variable through which the program hands the identity to
/// the now-playing helper (the helper's command line is fixed).
inline constexpr const char* PlayerEnvironmentVariable = "CAPLUMINA_PLAYER";

/// The identity for a "PlayerName" setting: trimmed, a leading
/// "org.mpris.MediaPlayer2." dropped; empty (or only white space) gives AnyPlayer.
std::string identityFromSetting(const std::string& setting);

/// Puts `identity` into the environment that the now-playing helper inherits
/// (PlayerEnvironmentVariable). Call it at start, before any thread runs.
void handIdentityToHelper(const std::string& identity);

/// The identity a bus name stands for ("firefox" for
/// "org.mpris.MediaPlayer2.firefox.instance_1_58"), or none for a bus name
/// that is not an MPRIS player's.
std::optional<std::string> identityOfBusName(const std::string& busName);

/// Whether the player on `busName` reports the time of the video frame it
/// shows as its position (mpv: its time-pos), not a clock of its own.
bool positionIsShownFrame(const std::string& busName);

/// Whether the player on `busName` is one that `identity` names.
bool busNameMatches(const std::string& busName, const std::string& identity);

struct PlayerOnBus {
    std::string busName;
    bool playing = false; // PlaybackStatus is "Playing"
};

/// The player that counts for `identity`, given the players on the bus and the
/// one chosen last time (`previous`), or none.
///
/// Among the players that `identity` names: the previous one while it plays;
/// else the first that plays (in bus-name order); else the previous one while
/// it is still on the bus. When none of these exists, a named identity takes
/// its first player (a paused player is still followed), AnyPlayer the only
/// player on the bus, if there is just one.
std::optional<std::string> choosePlayer(const std::vector<PlayerOnBus>& players,
                                        const std::string& identity,
                                        const std::optional<std::string>& previous);

} // namespace caplumina::mpris
