// The player row's decisions: the list's items, which item shows a setting,
// what typed text may be stored, and the note under the list.

#include "ui/PlayerRow.h"

#include <gtest/gtest.h>

namespace caplumina {
namespace {

// The rules the row keeps for names: the list drops empty and repeated ones and puts the "any
// player" entry first, so index 0 has a fixed meaning. A setting is matched to that list by index,
// typed text is cleaned before storing, and the note compares the stored name with the one in use.
TEST(PlayerRow, ItemsStartWithAnyPlayerAndListEachPlayerOnceSorted) {
    using V = std::vector<std::string>;
    struct Case {
        V players, items;
    } cases[] = {
        {{}, {"Any player that is playing"}},
        {{"vlc", "mpv", "firefox", "mpv"}, {"Any player that is playing", "firefox", "mpv", "vlc"}},
        // Case does not tell players apart; the first spelling stays.
        {{"VLC", "Totem", "vlc", ""}, {"Any player that is playing", "Totem", "VLC"}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(PlayerRow::items(k.players), k.items);
}

TEST(PlayerRow, SettingShowsItsItemOrIsTyped) {
    // Given as mpv, firefox but sorted by items(), so firefox has index 1 and mpv index 2.
    const auto items = PlayerRow::items({"mpv", "firefox"});
    struct Case {
        const char* setting;
        // 0 and nullopt differ: 0 is the "any player" item, nullopt means that no item fits.
        // Matching trims the setting and ignores case.
        std::optional<long> item;
    } cases[] = {
        {"", 0},
        {"  ", 0},
        {"firefox", 1},
        {"MPV", 2},
        {" mpv ", 2},
        {"vlc", std::nullopt},            // not running: typed
        {"mpv.instance42", std::nullopt}, // one instance is not the player's item
    };
    for (const Case& k : cases)
        EXPECT_EQ(PlayerRow::itemFor(items, k.setting), k.item) << k.setting;
}

// The text is trimmed, the "any player" label becomes an empty setting and the bus name prefix is
// cut off. What remains must be dot-separated parts, none of them empty: "vlc..x" fails on its
// middle part. The bare prefix is rejected although empty text is accepted.
TEST(PlayerRow, TypedTextIsStoredTrimmedOrRejected) {
    struct Case {
        const char* text;
        // An empty string is a valid setting, any player; nullopt means the text is refused.
        std::optional<std::string> setting;
    } cases[] = {
        {"mpv", "mpv"},
        {"  vlc\t", "vlc"},
        {"", ""},
        {"   ", ""},
        {"Any player that is playing", ""},
        {"org.mpris.MediaPlayer2.mpv", "mpv"},
        {"vlc.instance4711", "vlc.instance4711"},
        {"firefox.instance_1_58", "firefox.instance_1_58"},
        {"my-player_2", "my-player_2"},
        {"media player", std::nullopt},
        {"mpv;rm", std::nullopt},
        {"mpv/x", std::nullopt},
        {"*", std::nullopt},
        {"mpv.", std::nullopt},
        {".mpv", std::nullopt},
        {"vlc..x", std::nullopt},
        {"org.mpris.MediaPlayer2.", std::nullopt},
        {"caf\xc3\xa9", std::nullopt}, // not ASCII
    };
    for (const Case& k : cases)
        EXPECT_EQ(PlayerRow::settingFromText(k.text), k.setting) << k.text;
}

// The first line depends only on the followed bus name. The restart line appears when the stored
// and the used setting still differ after trimming, cutting the prefix and ignoring case: " MPV "
// equals "mpv", while "" differs from it.
TEST(PlayerRow, NoteSaysWhoIsFollowedAndWhenAChangeApplies) {
    const std::string mpv = "org.mpris.MediaPlayer2.mpv";
    struct Case {
        const char* stored;
        const char* inUse;
        std::optional<std::string> followed;
        const char* note;
    } cases[] = {
        {"", "", std::nullopt, "No player followed yet"},
        {"mpv", "mpv", mpv, "Following org.mpris.MediaPlayer2.mpv"},
        {"vlc", "mpv", mpv,
         "Following org.mpris.MediaPlayer2.mpv\nTakes effect when Caplumina starts again"},
        {"", "mpv", std::nullopt,
         "No player followed yet\nTakes effect when Caplumina starts again"},
        {"mpv", "", mpv,
         "Following org.mpris.MediaPlayer2.mpv\nTakes effect when Caplumina starts again"},
        // The same player however the setting spells it.
        {" MPV ", "mpv", mpv, "Following org.mpris.MediaPlayer2.mpv"},
        {"org.mpris.MediaPlayer2.mpv", "mpv", mpv, "Following org.mpris.MediaPlayer2.mpv"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(PlayerRow::note(k.stored, k.inUse, k.followed), k.note) << k.stored;
}

} // namespace
} // namespace caplumina
