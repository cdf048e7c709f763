#pragma once
// The decisions behind the preferences window's player row: which items the
// list offers, which one shows the stored "PlayerName", what typed text may be
// stored, and the note that says which player is followed.
//
// A player name is the part of a player's bus name after
// "org.mpris.MediaPlayer2." ("mpv", "firefox"); "vlc.instance4711" names one
// instance. An empty name follows whichever player is playing.

#include <optional>
#include <string>
#include <vector>

namespace caplumina {

struct PlayerRow {
    /// The user-defaults key that names the player.
    static constexpr const char* kSettingKey = "PlayerName";
    static constexpr const char* kLabel = "Player";
    /// The first item: the empty setting.
    static constexpr const char* kAnyPlayerItem = "Any player that is playing";
    static constexpr const char* kFollowingPrefix = "Following ";
    static constexpr const char* kNothingFollowed = "No player followed yet";
    static constexpr const char* kRestartNote = "Takes effect when Caplumina starts again";

    /// kAnyPlayerItem, then each player name once (the first spelling of names
    /// that differ only in case), sorted.
    static std::vector<std::string> items(const std::vector<std::string>& players);

    /// The item of `items` that shows `setting` (compared without regard to
    /// ASCII case, as players are matched), or none when it must be typed.
    static std::optional<long> itemFor(const std::vector<std::string>& items,
                                       const std::string& setting);

    /// The setting to store for what the field holds: trimmed, kAnyPlayerItem
    /// (or nothing) as the empty setting, a leading "org.mpris.MediaPlayer2."
    /// dropped. None when the text is not a player name: one or more
    /// dot-separated parts of letters, digits, "_" and "-", the characters a
    /// bus name may hold.
    static std::optional<std::string> settingFromText(const std::string& text);

    /// The note under the list: the player followed, then the restart line
    /// when the stored setting is not the one in use.
    static std::string note(const std::string& stored, const std::string& inUse,
                            const std::optional<std::string>& followed);
};

} // namespace caplumina
