// The platform text tables: the Linux texts name the followed player and
// nothing of macOS, and the controller shows whichever table it is handed.

#include "ui/PlatformTexts.h"

#include "core/Controller.h"
#include "support/Fakes.h"
#include "sync/TVPollState.h"
#include "ui/StatusMenu.h"
#include "ui/UiTexts.h"

#include <gtest/gtest.h>

namespace caplumina {
namespace {

using test::TestPlatform;

// Flattens a table into one list: sixteen single texts, then the title and body of each welcome
// section, 28 strings for the six Linux sections. The list is kept by hand, so a text field added
// to PlatformTexts goes unchecked until it is added here too.
std::vector<std::string> allTexts(const PlatformTexts& t) {
    std::vector<std::string> all{
        t.startHint,       t.notConnectedHint,   t.helpItemTitle,         t.helpItemHint,
        t.permissionTitle, t.permissionText,     t.permissionOpenButton,  t.aboutText,
        t.noTrayLog,       t.sync.connecting,    t.sync.permissionNeeded, t.sync.notPlaying,
        t.sync.cannotRead, t.sync.helperMissing, t.sync.noPosition,       t.sync.waitingSuffix};
    for (const WelcomeSection& s : t.welcome) {
        all.push_back(s.title);
        all.push_back(s.body);
    }
    return all;
}

TEST(LinuxTexts, NameNothingOfMacOS) {
    // The search is for a case-sensitive substring, so "TV" would be found inside a longer word as
    // well. A phrase has to match exactly, which is why the menu bar is listed with a space and
    // with a hyphen.
    const char* const macWords[] = {"TV",        "Apple",    "macOS",           "Automation",
                                    "menu bar",  "menu-bar", "System Settings", "\U0001D5E6",
                                    "app bundle"};
    // linuxTexts words its sentences differently with a name and without one, so both forms are
    // searched.
    for (const auto& name : {std::optional<std::string>("mpv"), std::optional<std::string>()}) {
        for (const std::string& text : allTexts(linuxTexts(name))) {
            SCOPED_TRACE(text);
            for (const char* word : macWords)
                EXPECT_EQ(text.find(word), std::string::npos) << word;
        }
    }
}

TEST(LinuxTexts, NameTheFollowedPlayerOrAnyPlayer) {
    // Without a player the wording changes by more than the name: "No player", "the media player",
    // "a player". Each row therefore spells its texts out instead of building them from the name.
    struct Case {
        std::optional<std::string> player;
        const char *start, *notPlaying, *connecting, *notConnected, *noPosition, *waiting;
    } cases[] = {
        {"mpv", "\u21c4 Auto-syncing with mpv", "mpv is not playing", "Connecting to mpv\u2026",
         "Not connected to mpv \u2014 cannot calibrate", "mpv reports no playback position yet",
         " \u2014 waiting for mpv"},
        {"vlc", "\u21c4 Auto-syncing with vlc", "vlc is not playing", "Connecting to vlc\u2026",
         "Not connected to vlc \u2014 cannot calibrate", "vlc reports no playback position yet",
         " \u2014 waiting for vlc"},
        {std::nullopt, "\u21c4 Auto-syncing", "No player is playing",
         "Connecting to the media player\u2026",
         "Not connected to a player \u2014 cannot calibrate",
         "The player reports no playback position yet", " \u2014 waiting for a player"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.player.value_or("(any)"));
        const PlatformTexts t = linuxTexts(k.player);
        // A row holds just the part before the key help, which is the same with and without a
        // player and is joined on here.
        EXPECT_EQ(t.startHint, std::string(k.start) +
                                   " \u2014 click me once, then: \u2190\u2192/,. offset \u00b7 t "
                                   "background \u00b7 \u00b1 font \u00b7 o open");
        EXPECT_EQ(t.sync.notPlaying, k.notPlaying);
        EXPECT_EQ(t.sync.connecting, k.connecting);
        EXPECT_EQ(t.notConnectedHint, k.notConnected);
        EXPECT_EQ(t.sync.noPosition, k.noPosition);
        EXPECT_EQ(t.sync.waitingSuffix, k.waiting);
        // This text and the two after it do not depend on the player, so one literal serves all
        // the rows.
        EXPECT_EQ(t.sync.cannotRead, "Cannot reach the media player over D-Bus");
        EXPECT_EQ(t.helpItemTitle, "Choose Player\u2026");
        EXPECT_EQ(t.helpItemHint, "");
        // Has to stop the test on failure, since back() on an empty vector is undefined.
        ASSERT_EQ(t.welcome.size(), 6u);
        EXPECT_EQ(t.welcome.back().title, "Player");
    }
}

TEST(MacTexts, AreTheMacOSTextsAsWritten) {
    const PlatformTexts& t = macTexts();
    EXPECT_EQ(t.startHint, "\u21c4 Auto-syncing with TV \u2014 click me once, then: "
                           "\u2190\u2192/,. offset \u00b7 t background \u00b7 \u00b1 font "
                           "\u00b7 o open");
    EXPECT_EQ(t.notConnectedHint, "Not connected to the TV app \u2014 cannot calibrate");
    EXPECT_EQ(t.helpItemTitle, "Grant TV Permission\u2026");
    // This and the next two checks compare with shared constants, so they pass as long as table
    // and constant agree. The texts given as literals fail at any rewording.
    EXPECT_EQ(t.helpItemHint, ui::kPermissionHint);
    EXPECT_EQ(t.aboutText, ui::kAboutText);
    EXPECT_EQ(t.noTrayLog, ui::kNoTrayLog);
    EXPECT_EQ(t.sync.notPlaying, "TV app is not playing");
    EXPECT_EQ(t.sync.cannotRead, "Cannot read the TV app (check Automation permission)");
    EXPECT_EQ(t.sync.connecting, "Connecting to the TV app\u2026");
    EXPECT_EQ(t.sync.helperMissing, "Sync helper is missing from the app bundle");
    EXPECT_EQ(t.sync.noPosition, "TV app reports no playback position yet");
    ASSERT_EQ(t.welcome.size(), 6u);
    EXPECT_EQ(t.welcome[4].title, "Study");
    EXPECT_EQ(t.welcome.back().symbol, "lock.shield");
}

TEST(LinuxTexts, ThePollerReportsThePlayerByName) {
    struct Case {
        std::string out;
        const char* status;
    } cases[] = {{"off", "mpv is not playing"}, {"", "Cannot reach the media player over D-Bus"}};
    for (const Case& k : cases) {
        // Each row gets a fresh state, so the failures of one case do not count in the next. Until
        // a result arrives the status is the connecting text.
        TVPollState s(10, linuxTexts("mpv").sync);
        EXPECT_EQ(s.snapshot(10).status, "Connecting to mpv\u2026");
        // The status is read after three failures with the same output, so the test does not pin
        // what one or two would show. "off" leads to the not-playing text, empty output to the
        // cannot-read text.
        for (int i = 0; i < 3; ++i)
            s.applyFailure(k.out, "");
        EXPECT_EQ(s.snapshot(11).status, k.status);
    }
}

struct LinuxController : ::testing::Test {
    // The fakes are set up here because each test builds its Controller from tp.platform() in its
    // own body, after this constructor has run. The missing tray is what brings the log line
    // checked in the first test.
    LinuxController() {
        tp.texts = linuxTexts("mpv");
        tp.players.choice = true;
        tp.statusBar.trayAvailable = false;
    }
    TestPlatform tp;
};

TEST_F(LinuxController, ShowsTheLinuxStartHintMenuAndNoTrayLine) {
    Controller c(tp.platform(), std::nullopt);
    // rfind from position 0 can match only at the start, so a result of 0 means the text begins
    // with this prefix.
    EXPECT_EQ(c.statusLabel->text().rfind("\u21c4 Auto-syncing with mpv \u2014 ", 0), 0u);
    ASSERT_EQ(tp.log.lines.size(), 1u);
    EXPECT_EQ(tp.log.lines[0], "Caplumina: this desktop has no system tray, so there is no tray "
                               "icon; right-click the subtitle panel to open the Caplumina menu");
    const std::vector<MenuEntry> entries = statusMenuEntries(tp.texts);
    // The entry is looked up by its handler, because its title is what is being tested.
    const auto help = std::find_if(entries.begin(), entries.end(), [](const MenuEntry& e) {
        return e.action == &Controller::menuGrantPermission;
    });
    ASSERT_NE(help, entries.end());
    EXPECT_EQ(help->title, "Choose Player\u2026");
}

TEST_F(LinuxController, ChoosePlayerOpensThePreferencesAtThePlayerRow) {
    Controller c(tp.platform(), std::nullopt);
    const std::string hint = c.statusLabel->text();
    // Where the platform has a player choice, this handler opens the preferences at the player
    // row, and the empty workspace list shows that nothing was opened outside the program.
    c.menuGrantPermission();
    ASSERT_EQ(tp.dialogs.preferencesViews.size(), 1u);
    const test::FakePreferencesView& v = *tp.dialogs.preferencesViews.back();
    EXPECT_TRUE(v.visible);
    EXPECT_EQ(v.playerFocuses, 1);
    EXPECT_TRUE(tp.workspace.opened.empty());
    EXPECT_EQ(c.statusLabel->text(), hint); // no hint over the status line

    // The alert's first button leads to the same place.
    tp.dialogs.answers = {1000};
    c.presentPermissionAlert();
    EXPECT_EQ(tp.dialogs.alerts.back().messageText, "Caplumina can't follow mpv");
    EXPECT_EQ(tp.dialogs.alerts.back().buttons,
              (std::vector<std::string>{"Open Preferences", "Later"}));
    EXPECT_EQ(v.playerFocuses, 2);
    EXPECT_TRUE(tp.workspace.opened.empty());
}

TEST_F(LinuxController, WelcomeAndAboutSpeakOfLinux) {
    Controller c(tp.platform(), std::nullopt);
    c.menuHowTo();
    c.menuAbout();
    ASSERT_EQ(tp.dialogs.alerts.size(), 2u);
    ASSERT_TRUE(tp.dialogs.alerts[0].accessory);
    // The runs are joined first, so a phrase split between two runs is still found.
    std::string welcome;
    for (const AttributedRun& run : tp.dialogs.alerts[0].accessory->text.runs)
        welcome += run.text;
    EXPECT_NE(welcome.find("Play a video in mpv"), std::string::npos);
    EXPECT_NE(welcome.find("tray menu"), std::string::npos);
    EXPECT_NE(welcome.find("mpv-mpris"), std::string::npos);
    EXPECT_EQ(tp.dialogs.alerts[1].messageText, "Caplumina 0.1");
    EXPECT_EQ(tp.dialogs.alerts[1].informativeText.rfind("Floating subtitles for video players on "
                                                         "Linux",
                                                         0),
              0u);
}

} // namespace
} // namespace caplumina
