// Player identities and choice, the helper's line making, and the program's
// folders: the parts of the Linux layer that need no bus.

#include "platform/linux/LinuxAppPaths.h"
#include "platform/linux/LinuxPlayerServices.h"
#include "platform/linux/MprisPlayerChoice.h"
#include "platform/linux/MprisTrackName.h"
#include "platform/linux/NowPlayingMessage.h"
#include "platform/linux/X11Display.h"
#include "platform/linux/X11Screens.h"
#include "platform/linux/X11WindowList.h"
#include "support/Fakes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace caplumina;
using namespace caplumina::mpris;
using nlohmann::json;

// An identity is the part of a bus name after "org.mpris.MediaPlayer2.", without its instance
// suffix; "*" stands for any player. The same short form comes out of a setting and of a bus name,
// which is what lets the two be compared.
TEST(PlayerIdentity, FromSettingAndBusName) {
    // A blank setting means no preference, so it reads as any player, not as a player with an
    // empty name.
    EXPECT_EQ(identityFromSetting(""), "*");
    EXPECT_EQ(identityFromSetting("  \t"), "*");
    EXPECT_EQ(identityFromSetting(" mpv "), "mpv");
    // A user may paste the full bus name; the prefix is taken off, so the setting still equals
    // what identityOfBusName gives for that player.
    EXPECT_EQ(identityFromSetting("org.mpris.MediaPlayer2.vlc"), "vlc");

    EXPECT_EQ(identityOfBusName("org.mpris.MediaPlayer2.firefox.instance_1_58"), "firefox");
    EXPECT_EQ(identityOfBusName("org.mpris.MediaPlayer2.mpv"), "mpv");
    // The bare prefix names no player and a name outside the prefix is no player at all; both give
    // nullopt, not an empty identity.
    EXPECT_EQ(identityOfBusName("org.mpris.MediaPlayer2."), std::nullopt);
    EXPECT_EQ(identityOfBusName("org.freedesktop.DBus"), std::nullopt);

    // A short identity covers every instance of its player, whatever the letter case, while one
    // that spells out the instance narrows the match to that one.
    EXPECT_TRUE(busNameMatches("org.mpris.MediaPlayer2.vlc.instance4711", "vlc"));
    EXPECT_TRUE(busNameMatches("org.mpris.MediaPlayer2.vlc.instance4711", "VLC"));
    EXPECT_TRUE(busNameMatches("org.mpris.MediaPlayer2.vlc.instance4711", "vlc.instance4711"));
    EXPECT_FALSE(busNameMatches("org.mpris.MediaPlayer2.vlc.instance4711", "vlc.instance1"));
    // "mpvx" begins with "mpv", so a bare prefix comparison would match here. The identity has to
    // end where the name ends or at a dot.
    EXPECT_FALSE(busNameMatches("org.mpris.MediaPlayer2.mpvx", "mpv"));
    EXPECT_TRUE(busNameMatches("org.mpris.MediaPlayer2.mpvx", "*"));
    // Even "*" is limited to MPRIS names, or any service on the bus would count as a player.
    EXPECT_FALSE(busNameMatches("org.freedesktop.Notifications", "*"));

    // mpv's position is the time of its frame; other players keep a clock.
    EXPECT_TRUE(positionIsShownFrame("org.mpris.MediaPlayer2.mpv"));
    // The instance suffix makes no difference, but the name must be mpv's in full: "mpvx" on the
    // next line is another player and counts as one that keeps a clock.
    EXPECT_TRUE(positionIsShownFrame("org.mpris.MediaPlayer2.mpv.instance123"));
    EXPECT_FALSE(positionIsShownFrame("org.mpris.MediaPlayer2.mpvx"));
    EXPECT_FALSE(positionIsShownFrame("org.mpris.MediaPlayer2.chromium.instance7"));
    EXPECT_FALSE(positionIsShownFrame("org.mpris.MediaPlayer2.vlc"));
    EXPECT_FALSE(positionIsShownFrame(""));
}

// For "*" the rows fix this order: the previous player while it plays, then the first playing by
// name, then the previous one paused, then a sole remaining player, else none. A named identity
// first drops the other players, prefers an instance that plays, and falls back to a paused one
// where "*" with several paused would give none.
TEST(PlayerChoice, Table) {
    const std::string mpv = "org.mpris.MediaPlayer2.mpv";
    const std::string vlc = "org.mpris.MediaPlayer2.vlc";
    const std::string vlc2 = "org.mpris.MediaPlayer2.vlc.instance2";
    struct Case {
        const char* what;
        std::vector<PlayerOnBus> players;
        std::string identity;
        // The bus name followed until now, which may be absent from `players` when that player has
        // gone.
        std::optional<std::string> previous;
        // nullopt means that no player is followed.
        std::optional<std::string> expected;
    };
    // Some rows list vlc ahead of mpv, or the second instance ahead of the first, and still expect
    // the lower name. An implementation that took the first entry of the list would fail them.
    const std::vector<Case> cases = {
        {"nothing on the bus", {}, "*", std::nullopt, std::nullopt},
        {"any: none plays, none before",
         {{mpv, false}, {vlc, false}},
         "*",
         std::nullopt,
         std::nullopt},
        {"any: the one that plays", {{mpv, false}, {vlc, true}}, "*", std::nullopt, vlc},
        {"any: first in name order of two playing",
         {{vlc, true}, {mpv, true}},
         "*",
         std::nullopt,
         mpv},
        {"any: previous keeps while it plays", {{mpv, true}, {vlc, true}}, "*", vlc, vlc},
        {"any: paused previous stays while none plays",
         {{mpv, false}, {vlc, false}},
         "*",
         vlc,
         vlc},
        {"any: another that starts playing takes over", {{mpv, true}, {vlc, false}}, "*", vlc, mpv},
        {"any: previous gone, the only one left is followed paused", {{mpv, false}}, "*", vlc, mpv},
        {"any: the only player, paused at start", {{vlc, false}}, "*", std::nullopt, vlc},
        {"any: previous gone, two paused left",
         {{mpv, false}, {vlc2, false}},
         "*",
         vlc,
         std::nullopt},
        {"named: paused player still counts",
         {{mpv, false}, {vlc, true}},
         "mpv",
         std::nullopt,
         mpv},
        {"named: absent", {{vlc, true}}, "mpv", std::nullopt, std::nullopt},
        {"named: playing instance first", {{vlc, false}, {vlc2, true}}, "vlc", std::nullopt, vlc2},
        {"named: paused previous instance", {{vlc, false}, {vlc2, false}}, "vlc", vlc2, vlc2},
        {"named: first instance when none plays",
         {{vlc2, false}, {vlc, false}},
         "vlc",
         std::nullopt,
         vlc},
    };
    for (const Case& c : cases)
        EXPECT_EQ(choosePlayer(c.players, c.identity, c.previous), c.expected) << c.what;
}

namespace {
// Builds a reading as the helper would report it. A `pos` of nullopt also means that there is no
// track, since hasTrack is derived from it.
ReportedPlayer player(const std::string& id, const char* status, std::optional<double> pos,
                      const std::string& title, double wall = 1.8e9) {
    ReportedPlayer p;
    p.identity = id;
    p.state.playbackStatus = status;
    p.state.position = pos;
    p.state.hasTrack = pos.has_value();
    p.state.title = title;
    // The moment at which `pos` was true; it becomes the message's timestamp, so tests that check
    // timestamps pass their own `wall`.
    p.state.readAtWallClock = wall;
    return p;
}
} // namespace

// One object is fed throughout and compares each reading with what it has told the reader before,
// so each step depends on the ones above it and they cannot be reordered or split.
TEST(NowPlayingMessages, FullThenDiffsThenFull) {
    NowPlayingMessages m;
    // 2027-01-15T08:00:00.250Z
    const double t0 = 1799999999.0 + 1.25;
    auto line = m.next(player("mpv", "Playing", 12.5, "Show S01E02", t0));
    ASSERT_TRUE(line);
    json j = json::parse(*line);
    EXPECT_EQ(j["type"], "data");
    EXPECT_EQ(j["diff"], false);
    // The whole payload is compared, so a key too many fails as well as a missing one. The same
    // holds for the diffs below, where it proves that unchanged keys are left out.
    EXPECT_EQ(j["payload"], (json{{"bundleIdentifier", "mpv"},
                                  {"elapsedTime", 12.5},
                                  {"playbackRate", 1.0},
                                  {"playing", true},
                                  {"timestamp", isoTimestamp(t0)},
                                  {"title", "Show S01E02"}}));

    // The position moved: elapsedTime and its timestamp only.
    j = json::parse(*m.next(player("mpv", "Playing", 13.5, "Show S01E02", t0 + 1)));
    // 12.5 s plus one second at rate 1 is 13.5 s, just what the reader could work out itself, yet
    // a line is sent after that second.
    EXPECT_EQ(j["diff"], true);
    EXPECT_EQ(j["payload"], (json{{"elapsedTime", 13.5}, {"timestamp", isoTimestamp(t0 + 1)}}));

    // Paused: playing and rate change, the position comes along with its moment.
    j = json::parse(*m.next(player("mpv", "Paused", 13.6, "Show S01E02", t0 + 1.1)));
    EXPECT_EQ(j["payload"], (json{{"elapsedTime", 13.6},
                                  {"playbackRate", 0.0},
                                  {"playing", false},
                                  {"timestamp", isoTimestamp(t0 + 1.1)}}));
    // Still paused, only a later reading: nothing to say.
    EXPECT_FALSE(m.next(player("mpv", "Paused", 13.6, "Show S01E02", t0 + 2.1)));
    // A new title alone.
    j = json::parse(*m.next(player("mpv", "Paused", 13.6, "Show S01E03", t0 + 3)));
    // The position is still 13.6 s, so neither elapsedTime nor its timestamp is repeated, although
    // this reading was taken later.
    EXPECT_EQ(j["payload"], (json{{"title", "Show S01E03"}}));

    // The item went away: a diff cannot drop elapsedTime, so the full set comes.
    j = json::parse(*m.next(player("mpv", "Stopped", std::nullopt, "", t0 + 4)));
    EXPECT_EQ(j["diff"], false);
    // The timestamp only dates elapsedTime, so the two appear and disappear together.
    EXPECT_FALSE(j["payload"].contains("elapsedTime"));
    EXPECT_FALSE(j["payload"].contains("timestamp"));

    // Another player: full.
    j = json::parse(*m.next(player("vlc", "Playing", 1.0, "x", t0 + 5)));
    // A diff is merged into what the reader holds, so a change of player needs the full set;
    // otherwise values of mpv could live on under vlc's name.
    EXPECT_EQ(j["diff"], false);
    EXPECT_EQ(j["payload"]["bundleIdentifier"], "vlc");

    // No player: an empty payload, once.
    j = json::parse(*m.next(std::nullopt));
    // With diff false the empty payload replaces everything the reader held. Saying it again would
    // change nothing, hence no line for the second nullopt.
    EXPECT_EQ(j["payload"], json::object());
    EXPECT_EQ(j["diff"], false);
    EXPECT_FALSE(m.next(std::nullopt));
}

TEST(NowPlayingMessages, ThePlaybackModelsLineIsSentOnlyWhenItChanges) {
    NowPlayingMessages m;
    const double t0 = 1799999999.0;
    // The state's position stays at 12.0 in every reading while the line moves, so whatever
    // elapsedTime the messages carry must come from the line. Its three values are position, wall
    // clock and rate.
    const auto withLine = [&](double wall, PlaybackLine line) {
        auto p = player("vlc", "Playing", 12.0, "x", wall);
        p.line = line;
        return p;
    };
    json j = json::parse(*m.next(withLine(t0, {12.25, t0, 1.5})));
    EXPECT_EQ(j["payload"]["elapsedTime"], 12.25);
    EXPECT_EQ(j["payload"]["playbackRate"], 1.5);
    EXPECT_EQ(j["payload"]["timestamp"], isoTimestamp(t0));
    // The same line re-based later tells the reader nothing new...
    EXPECT_FALSE(m.next(withLine(t0 + 0.3, {12.25 + 0.45, t0 + 0.3, 1.5})));
    // ...nor a step smaller than 2 ms...
    EXPECT_FALSE(m.next(withLine(t0 + 0.5, {12.25 + 0.75 + 0.001, t0 + 0.5, 1.5})));
    // ...but a step forward does, at the moment it names.
    j = json::parse(*m.next(withLine(t0 + 0.6, {12.25 + 0.9 + 0.04, t0 + 0.6, 1.5})));
    // At rate 1.5, 0.6 s add 0.9 s, so 12.25 + 0.9 was predicted and the extra 0.04 s is a real
    // step, well over 2 ms. The sum is written in the same order as in the input, because another
    // grouping could differ in the last bit and fail the comparison.
    EXPECT_EQ(j["payload"],
              (json{{"elapsedTime", 12.25 + 0.9 + 0.04}, {"timestamp", isoTimestamp(t0 + 0.6)}}));
    // Once a second a line comes anyway, also for a once-a-second reading that
    // comes a little early.
    EXPECT_FALSE(m.next(withLine(t0 + 1.2, {12.25 + 0.94 + 0.9, t0 + 1.2, 1.5})));
    // Counted from the line sent at t0 + 0.6: the reading at 1.2 is 0.6 s later and exactly as
    // predicted (0.6 × 1.5 = 0.9), so it stays silent. This one is just as exact (0.95 × 1.5 =
    // 1.425) but 0.95 s later, which is near enough to a second.
    EXPECT_TRUE(m.next(withLine(t0 + 1.55, {12.25 + 0.94 + 1.425, t0 + 1.55, 1.5})));
    // Stalled: still playing, at rate 0.
    j = json::parse(*m.next(withLine(t0 + 2.0, {14.9, t0 + 2.0, 0})));
    EXPECT_EQ(j["payload"]["playbackRate"], 0.0);
    // The status is still "Playing", so `playing` has not changed and stays out of the diff; only
    // the rate tells the reader that the position stands still.
    EXPECT_FALSE(j["payload"].contains("playing"));
}

TEST(NowPlayingMessages, TimestampFormatAndBadText) {
    EXPECT_EQ(isoTimestamp(0), "1970-01-01T00:00:00.000Z");
    // .9996 s is 999.6 ms, which rounds to 1000 and has to carry, here through to the year.
    // Without the carry the milliseconds would take four digits or fall back to 000 in the old
    // second.
    EXPECT_EQ(isoTimestamp(1767225599.9996), "2026-01-01T00:00:00.000Z"); // rounds up a second
    EXPECT_EQ(isoTimestamp(1767225600.25), "2026-01-01T00:00:00.250Z");
    // A title that is not UTF-8 must not stop the stream.
    NowPlayingMessages m;
    // The byte 0xFF occurs nowhere in valid UTF-8, and the JSON library throws by default when
    // asked to write such a string.
    const auto line = m.next(player("mpv", "Playing", 1.0, std::string("bad \xff title")));
    ASSERT_TRUE(line);
    // Parsing without exceptions yields a discarded value for bad JSON, so a broken line shows up
    // as a failed expectation.
    EXPECT_FALSE(json::parse(*line, nullptr, false).is_discarded());
}

// A title wins outright. Otherwise the name is the last non-empty part of the URL's path, cut
// before any query or fragment and percent-decoded once; a host alone is no file name. An empty
// result means that no usable name was found.
TEST(MprisTrackName, TheTitleElseTheDecodedFileNameOfTheUrl) {
    struct Case {
        std::string title, url, expected;
    } cases[] = {
        {"Show S01E02", "file:///v/other.mkv", "Show S01E02"},
        {"", "file:///home/me/Videos/Show%20S01E05.mkv", "Show S01E05.mkv"},
        {"", "file:///v/%E7%AC%AC%E4%BA%8C%E9%9B%86%20S02E03.mp4", "\u7b2c\u4e8c\u96c6 S02E03.mp4"},
        {"", "file:///v/100%25%20sure%zz.mkv", "100% sure%zz.mkv"}, // a stray % stays
        {"", "file:///v/Show%0AS01E02.mkv", "Show S01E02.mkv"},     // a line feed reads as a space
        {"", "https://example.org/videos/Ep%2004.webm?t=10#x", "Ep 04.webm"},
        {"", "file:///v/folder/", "folder"},
        {"", "/plain/path/Show.S01E06.mkv", "Show.S01E06.mkv"},
        {"", "file:///v/bad%FF.mkv", ""}, // not UTF-8
        {"", "file:///v/nul%00.mkv", ""}, // no NUL in a name
        {"", "", ""},
        {"", "https://example.org", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mpris::trackName(c.title, c.url), c.expected) << c.url;
}

TEST(LinuxAppPaths, FoldersBesideTheExecutableFolder) {
    namespace fs = std::filesystem;
    // The process id keeps test programs running at the same time out of each other's folders.
    const fs::path root =
        fs::temp_directory_path() / ("caplumina-paths-" + std::to_string(getpid()));
    // Only bin exists at first, so both lookups must report nullopt instead of a path to a folder
    // that is not there.
    fs::create_directories(root / "bin");
    std::ofstream(root / "bin" / "caplumina") << "";
    const LinuxAppPaths missing((root / "bin" / "caplumina").string());
    EXPECT_EQ(missing.resourceFolder(), std::nullopt);
    EXPECT_EQ(missing.privateFrameworksFolder(), std::nullopt);

    fs::create_directories(root / "share" / "caplumina");
    fs::create_directories(root / "lib" / "caplumina");
    const LinuxAppPaths paths((root / "bin" / "caplumina").string());
    // The temporary folder may itself be reached through a symbolic link, so the expected paths
    // are resolved before they are compared.
    EXPECT_EQ(paths.resourceFolder(), fs::canonical(root / "share" / "caplumina").string());
    EXPECT_EQ(paths.privateFrameworksFolder(), fs::canonical(root / "lib" / "caplumina").string());
    // The checks above are EXPECTs, which carry on after a failure, so the folder is removed even
    // then.
    fs::remove_all(root);

    // The build tree itself is laid out like an install.
    const LinuxAppPaths build(CAPLUMINA_BUILD_APP_DIR "/caplumina");
    // These two must stop the test, as the optionals are dereferenced below.
    ASSERT_TRUE(build.resourceFolder());
    ASSERT_TRUE(build.privateFrameworksFolder());
    EXPECT_TRUE(fs::exists(*build.resourceFolder() + "/mediaremote-adapter.pl"));
    EXPECT_TRUE(fs::exists(*build.privateFrameworksFolder() +
                           "/MediaRemoteAdapter.framework/caplumina-nowplaying"));
}

TEST(X11Display, WithoutAnXServerThereIsNoWindowList) {
    // As under Wayland without XWayland: no list, so full screen reads as false.
    const X11Display display(":65000");
    const X11WindowList windows(display);
    const X11Screens screens(display);
    // nullopt says that the windows cannot be known, which an empty list would not: that would
    // claim a desktop with no windows.
    EXPECT_EQ(windows.onScreenWindows(), std::nullopt);
    EXPECT_TRUE(screens.screenFrames().empty());
    EXPECT_EQ(screens.mainScreenFrame(), std::nullopt);
}

TEST(LinuxPlayerServices, IdentityFromTheSettingReachesTheHelper) {
    struct Case {
        std::optional<std::string> setting;
        const char* identity;
    };
    for (const Case& c : {Case{std::nullopt, "*"}, Case{"", "*"}, Case{"mpv", "mpv"},
                          Case{"org.mpris.MediaPlayer2.vlc", "vlc"}}) {
        // New defaults for each case, so that no PlayerName is left over from the one before.
        test::MemoryDefaults defaults;
        if (c.setting)
            defaults.setString("PlayerName", *c.setting);
        const LinuxPlayerServices services(defaults);
        EXPECT_EQ(services.identity(), c.identity);
        // The environment belongs to the process and outlasts `services`, so each construction has
        // to overwrite the last case's value; "mpv" following "*" would reveal one that only sets
        // it when absent.
        ASSERT_NE(std::getenv("CAPLUMINA_PLAYER"), nullptr);
        EXPECT_STREQ(std::getenv("CAPLUMINA_PLAYER"), c.identity);
        // Naming a player in the setting does not make it followed.
        EXPECT_EQ(services.followedPlayer(), std::nullopt);
    }
}
