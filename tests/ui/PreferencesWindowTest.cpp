// The preferences window's logic: its controls, handlers, value labels and
// folder row, against a fake view whose sliders clamp like real ones.

#include "ui/PreferencesWindow.h"

#include "core/Controller.h"
#include "support/Fakes.h"
#include "support/UiFakes.h"
#include "ui/NameElision.h"

#include <gtest/gtest.h>

namespace caplumina {
namespace {

using test::FakePreferencesView;
using test::TestPlatform;

struct PrefsFixture : ::testing::Test {
    // Declared before c, because c's initialiser calls tp.platform(). Members are destroyed in
    // reverse order, so the controller also goes before the fakes it was built on.
    TestPlatform tp;
    std::unique_ptr<Controller> c = std::make_unique<Controller>(tp.platform(), std::nullopt);
    // Returns the view created last. A later c->menuPrefs() refreshes that same view, so tests can
    // keep the reference.
    FakePreferencesView& open() {
        c->menuPrefs();
        return *tp.dialogs.preferencesViews.back();
    }
};

TEST_F(PrefsFixture, SubtitleLanguagesAreStoredByCodeAndShownByName) {
    // Has to be set before the window is opened, which reads it for the note. "lv-LV" becomes
    // Latvian by its language part, and "C" names no language and is passed over.
    tp.platform().systemLanguages = [] { return std::vector<std::string>{"lv-LV", "C"}; };
    FakePreferencesView& v = open();
    EXPECT_EQ(v.content.languagesRow.label, "Subtitle languages");
    EXPECT_EQ(v.languages, "");
    EXPECT_EQ(v.languagesNote, "From the system: Latvian");

    // Both ";" and "," separate entries, and names and codes are taken without regard to case.
    // "turkish" gives tr, "RU" gives ru, the second tr is a duplicate and drops out, and "Latvian"
    // gives lv.
    v.typeLanguages(" turkish; RU , tr,Latvian");
    EXPECT_EQ(tp.defaults.stringForKey("SubtitleLanguages"), "tr,ru,lv");
    EXPECT_EQ(v.languages, "Turkish, Russian, Latvian");
    EXPECT_EQ(v.languagesNote, "Tells short files\u2019 code pages apart");
    EXPECT_EQ(c->readingLanguages(), (ReadingLanguages{"tr", "ru", "lv"}));

    // What is not understood stays as typed, and the rest is stored.
    v.typeLanguages("zh-TW, Klingon");
    EXPECT_EQ(tp.defaults.stringForKey("SubtitleLanguages"), "zh-hant");
    EXPECT_EQ(v.languages, "zh-TW, Klingon");
    EXPECT_EQ(v.languagesNote, "Not known: Klingon");
    // The system's Latvian is added after the stored languages. In the list checked earlier lv was
    // already present, so it was not added twice.
    EXPECT_EQ(c->readingLanguages(), (ReadingLanguages{"zh-hant", "lv"}));

    // Shown again, the stored languages come back by name.
    c->menuPrefs();
    EXPECT_EQ(v.languages, "Chinese (Traditional)");
    EXPECT_EQ(v.languagesNote, "From the system: Latvian");
    v.typeLanguages("");
    // Clearing the field stores an empty string instead of removing the key, and reading falls
    // back on the system's language.
    EXPECT_EQ(tp.defaults.stringForKey("SubtitleLanguages"), "");
    EXPECT_EQ(c->readingLanguages(), (ReadingLanguages{"lv"}));
}

TEST_F(PrefsFixture, ViewIsBuiltFromTheWindowsTextsAndRanges) {
    const PreferencesContent& s = open().content;
    EXPECT_EQ(s.title, "Caplumina Preferences");
    EXPECT_EQ(s.contentSize, (Size{460, 376}));
    EXPECT_EQ(s.rowLabels, (std::array<std::string, 5>{"Text size", "Outline", "Opacity",
                                                       "Background", "Subtitle folder"}));
    // Minimum, maximum and start value, in the order of the first three row labels: text size,
    // outline, opacity.
    const double ranges[3][3] = {{12, 60, 28}, {0, 12, 7}, {0.2, 1.0, 0.92}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s.sliders[i].minValue, ranges[i][0]) << i;
        EXPECT_EQ(s.sliders[i].maxValue, ranges[i][1]) << i;
        EXPECT_EQ(s.sliders[i].value, ranges[i][2]) << i;
        EXPECT_EQ(s.sliders[i].width, 220) << i;
        EXPECT_TRUE(s.sliders[i].continuous) << i;
    }
    EXPECT_EQ(s.backgroundItems, (std::vector<std::string>{"Transparent + outline", "Black band"}));
    EXPECT_EQ(s.chooseButtonTitle, "Choose\u2026");
    EXPECT_EQ(s.folderText, "\u2014");
    EXPECT_EQ(s.folderMaxWidth, 200);
    EXPECT_EQ(s.valueLabelWidth, 44);
    EXPECT_EQ(s.rowSpacing, 14);
    EXPECT_EQ(s.columnSpacing, 12);
    EXPECT_FALSE(s.playerRow); // this platform has no player choice
}

TEST_F(PrefsFixture, SyncShowsControllerValuesAndLabels) {
    // Labels come from the slider's value after clamping, so 70 shows as 60 and 8 as 12. Text size
    // and opacity are cut, not rounded: 13.9 gives "13". The outline is rounded to one decimal:
    // 0.25 is an exact tie and goes to the even "0.2", while 3.45, held in binary slightly above
    // its decimal value, gives "3.5".
    struct Case {
        double font, stroke, alpha;
        long long bg;
        double fontSlider;
        const char *fontText, *strokeText, *alphaText;
    } cases[] = {
        {28, 7, 0.92, 0, 28, "28", "7.0", "92%"},
        {70, 12, 1.0, 1, 60, "60", "12.0", "100%"}, // 70 came from the keys
        {13.9, 0.25, 0.2, 0, 13.9, "13", "0.2", "20%"},
        {8, 3.45, 0.58, 1, 12, "12", "3.5", "57%"}, // 0.58 × 100 lies just below 58
    };
    FakePreferencesView& v = open();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.font);
        c->fontSize = k.font;
        c->strokeWidth = k.stroke;
        c->alpha = k.alpha;
        c->bgMode = k.bg;
        c->menuPrefs();
        EXPECT_EQ(v.sliderValue(PreferenceSlider::Font), k.fontSlider);
        EXPECT_EQ(v.valueText(PreferenceSlider::Font), k.fontText);
        EXPECT_EQ(v.valueText(PreferenceSlider::Stroke), k.strokeText);
        EXPECT_EQ(v.valueText(PreferenceSlider::Alpha), k.alphaText);
        EXPECT_EQ(v.selectedBackground(), k.bg);
        // Showing the window never changes the controller.
        EXPECT_EQ(c->fontSize, k.font);
    }
    // Placing the sliders from the controller must not end in a stored value; otherwise the
    // clamped 60 would replace a text size of 70.
    EXPECT_TRUE(tp.defaults.stored.empty());
}

TEST_F(PrefsFixture, TextSizeOfSeventyStaysUntilTheSliderMoves) {
    c->fontSize = 70;
    FakePreferencesView& v = open();
    EXPECT_EQ(v.sliderValue(PreferenceSlider::Font), 60);
    EXPECT_EQ(v.valueText(PreferenceSlider::Font), "60");
    EXPECT_EQ(c->fontSize, 70);
    v.drag(PreferenceSlider::Font, 59.5);
    EXPECT_EQ(c->fontSize, 59.5);
    EXPECT_EQ(v.valueText(PreferenceSlider::Font), "59");
}

TEST_F(PrefsFixture, HandlersStoreApplyAndRefresh) {
    FakePreferencesView& v = open();
    // A cue is put in place first, so that an emptied curText proves the handler asked for a
    // redraw.
    c->curText = "cue";
    v.drag(PreferenceSlider::Font, 33.5);
    EXPECT_EQ(c->fontSize, 33.5);
    // std::get throws if another type is held, so this checks the stored type along with the
    // value.
    EXPECT_EQ(std::get<double>(tp.defaults.stored.at("FontSize")), 33.5);
    EXPECT_FALSE(c->curText);
    EXPECT_EQ(v.valueText(PreferenceSlider::Font), "33");

    c->curText = "cue";
    v.drag(PreferenceSlider::Stroke, 7);
    EXPECT_EQ(c->strokeWidth, 7);
    EXPECT_EQ(std::get<double>(tp.defaults.stored.at("StrokeWidth")), 7.0);
    EXPECT_FALSE(c->curText);
    EXPECT_EQ(v.valueText(PreferenceSlider::Stroke), "7.0");

    c->curText = "cue";
    v.drag(PreferenceSlider::Alpha, 0.5);
    EXPECT_EQ(c->alpha, 0.5);
    EXPECT_EQ(std::get<double>(tp.defaults.stored.at("PanelAlpha")), 0.5);
    EXPECT_EQ(tp.panel().alpha, 0.5);
    EXPECT_EQ(c->curText, "cue"); // opacity is the window's, no redraw
    EXPECT_EQ(v.valueText(PreferenceSlider::Alpha), "50%");

    // curText still holds "cue" here because the opacity handler left it alone, so the check below
    // does show that picking a background clears it.
    v.pick(1);
    EXPECT_EQ(c->bgMode, 1);
    EXPECT_EQ(std::get<long long>(tp.defaults.stored.at("BGMode")), 1);
    EXPECT_FALSE(c->curText);

    // Dragging stores every intermediate value.
    for (double f : {20.0, 21.25, 22.5}) {
        v.drag(PreferenceSlider::Font, f);
        EXPECT_EQ(std::get<double>(tp.defaults.stored.at("FontSize")), f);
    }
    // No handler shows a hint.
    EXPECT_NE(c->statusLabel->text().find("Auto-syncing"), std::string::npos);
}

TEST_F(PrefsFixture, FolderLabelShowsStoredFolderOrTheHint) {
    FakePreferencesView& v = open();
    EXPECT_EQ(v.folder, "not set \u2014 open a subtitle once");
    tp.defaults.setString("SubtitleFolder", "/media/shows/Lost S01");
    c->menuPrefs();
    EXPECT_EQ(v.folder, "/media/shows/Lost S01");
}

TEST_F(PrefsFixture, ChoosingAFolderAsksForFoldersOnlyAndShowsTheFullPath) {
    FakePreferencesView& v = open();
    // Two folders are answered, and the handler takes the first.
    tp.fileChooser.answer = std::vector<std::string>{"/media/shows/Lost S01", "/media/other"};
    v.actions.chooseFolder();
    ASSERT_EQ(tp.fileChooser.requests.size(), 1u);
    EXPECT_FALSE(tp.fileChooser.requests[0].canChooseFiles);
    EXPECT_TRUE(tp.fileChooser.requests[0].canChooseDirectories);
    EXPECT_EQ(v.folder, "/media/shows/Lost S01");
}

TEST_F(PrefsFixture, CancelledOrEmptyFolderChoiceChangesNothing) {
    FakePreferencesView& v = open();
    const std::string before = v.folder;
    c->lastTrack = "Episode 3";
    // No value stands for a cancelled dialog, an empty list for an answer without a folder. The
    // second needs its own case, as there is no first element to take.
    for (auto answer : {std::optional<std::vector<std::string>>{},
                        std::optional<std::vector<std::string>>{std::vector<std::string>{}}}) {
        tp.fileChooser.answer = answer;
        v.actions.chooseFolder();
        EXPECT_EQ(v.folder, before);
        EXPECT_EQ(c->lastTrack, "Episode 3");
        EXPECT_FALSE(tp.defaults.stored.count("SubtitleFolder"));
    }
}

TEST_F(PrefsFixture, WithoutTheControllerOnlyTheLabelsChange) {
    // Built directly instead of through the menu, so this window outlives c.reset(). The
    // constructor needs a live controller and adds the view fetched on the next line.
    PreferencesWindow w(*c);
    FakePreferencesView& v = *tp.dialogs.preferencesViews.back();
    c.reset();
    EXPECT_FALSE(w.controller);
    // Copied after the controller is gone, so anything its destruction might store is not put down
    // to the handlers.
    const auto storedBefore = tp.defaults.stored;
    v.drag(PreferenceSlider::Font, 44);
    EXPECT_EQ(v.valueText(PreferenceSlider::Font), "44");
    v.drag(PreferenceSlider::Stroke, 2.25);
    EXPECT_EQ(v.valueText(PreferenceSlider::Stroke), "2.2"); // printf rounds half to even here
    v.drag(PreferenceSlider::Alpha, 0.33);
    EXPECT_EQ(v.valueText(PreferenceSlider::Alpha), "33%");
    v.pick(1);
    tp.fileChooser.answer = std::vector<std::string>{"/media/x"};
    v.actions.chooseFolder();
    EXPECT_EQ(v.folder, "/media/x");
    w.syncFromController(); // nothing to read: the controls stay
    EXPECT_EQ(v.sliderValue(PreferenceSlider::Font), 44);
    EXPECT_EQ(tp.defaults.stored, storedBefore);
}

struct PlayerPrefsFixture : PrefsFixture {
    // The base class has built the controller by now, but the window is built at the first open(),
    // which is late enough for the choice to count. The running list is unsorted and holds firefox
    // twice, so the tests can see the window sort it and drop the duplicate.
    PlayerPrefsFixture() {
        tp.players.choice = true;
        tp.players.running = {"vlc", "mpv", "firefox", "firefox"};
    }
    // Keeps two states apart: no value means the setting was not written, an empty string means
    // any player was chosen.
    std::optional<std::string> stored() const {
        auto it = tp.defaults.stored.find("PlayerName");
        if (it == tp.defaults.stored.end())
            return std::nullopt;
        return std::get<std::string>(it->second);
    }
};

TEST_F(PlayerPrefsFixture, PlayerRowJoinsTheWindowWhereThePlatformHasAChoice) {
    const PreferencesContent& s = open().content;
    ASSERT_TRUE(s.playerRow);
    EXPECT_EQ(s.playerRow->label, "Player");
    EXPECT_EQ(s.contentSize.width, 460);
    EXPECT_GT(s.contentSize.height, 240);
    // The other rows stay as they were.
    EXPECT_EQ(s.rowLabels, PreferencesWindow::viewContent(false).rowLabels);
}

TEST_F(PlayerPrefsFixture, ShowingTheWindowListsThePlayersAndTheStoredOne) {
    // selected is an index into the list, where 0 is the entry for any player and -1 means the
    // stored name is not listed. "Firefox" finds "firefox" despite its case and is shown as
    // listed.
    struct Case {
        std::optional<std::string> stored;
        long selected;
        const char* text;
    } cases[] = {
        {std::nullopt, 0, "Any player that is playing"},
        {"", 0, "Any player that is playing"},
        {"mpv", 2, "mpv"},
        {"Firefox", 1, "firefox"},
        {"totem", -1, "totem"}, // not running: shown as typed
        {"vlc.instance7", -1, "vlc.instance7"},
    };
    FakePreferencesView& v = open();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        // The row without a stored name has to come first, since nothing removes the setting
        // between rows.
        if (k.stored)
            tp.defaults.setString("PlayerName", *k.stored);
        const int listings = tp.players.listings;
        c->menuPrefs();
        EXPECT_EQ(tp.players.listings, listings + 1); // asked anew each time it is shown
        EXPECT_EQ(v.playerItems, (std::vector<std::string>{"Any player that is playing", "firefox",
                                                           "mpv", "vlc"}));
        EXPECT_EQ(v.playerSelected, k.selected);
        EXPECT_EQ(v.player, k.text);
    }
    // A player that quit leaves the list the next time.
    tp.players.running = {"mpv"};
    c->menuPrefs();
    EXPECT_EQ(v.playerItems, (std::vector<std::string>{"Any player that is playing", "mpv"}));
}

TEST_F(PlayerPrefsFixture, NoteFollowsTheBusAndTheRestartLineTheStoredSetting) {
    tp.players.inUse = "mpv";
    tp.defaults.setString("PlayerName", "mpv");
    FakePreferencesView& v = open();
    EXPECT_EQ(v.playerNote, "No player followed yet");
    tp.players.followed = "org.mpris.MediaPlayer2.mpv";
    EXPECT_EQ(v.playerNote, "No player followed yet"); // until the window is shown again
    c->menuPrefs();
    EXPECT_EQ(v.playerNote, "Following org.mpris.MediaPlayer2.mpv");

    // Index 3 is vlc, after the any-player entry, firefox and mpv. It differs from the mpv in use,
    // so the note gains its second line.
    v.pickPlayer(3); // vlc
    EXPECT_EQ(stored(), "vlc");
    EXPECT_EQ(v.playerNote,
              "Following org.mpris.MediaPlayer2.mpv\nTakes effect when Caplumina starts again");
    // Stored trimmed but in the typed case. The comparisons ignore case, so "MPV" selects the
    // listed mpv and also matches the player in use, which takes the restart line away.
    v.typePlayer(" MPV ");
    EXPECT_EQ(stored(), "MPV");
    EXPECT_EQ(v.playerSelected, 2); // shown as the listed player
    EXPECT_EQ(v.playerNote, "Following org.mpris.MediaPlayer2.mpv");
    // Choosing any player stores an empty string, which differs from mpv and brings the restart
    // line back.
    v.pickPlayer(0);
    EXPECT_EQ(stored(), "");
    EXPECT_EQ(v.playerNote,
              "Following org.mpris.MediaPlayer2.mpv\nTakes effect when Caplumina starts again");
}

TEST_F(PlayerPrefsFixture, ChoosingOrTypingStoresTheTrimmedName) {
    FakePreferencesView& v = open();
    EXPECT_FALSE(stored()); // showing the window stores nothing
    v.pickPlayer(2);
    EXPECT_EQ(stored(), "mpv");
    v.typePlayer("  totem	");
    EXPECT_EQ(stored(), "totem");
    EXPECT_EQ(v.player, "totem");
    // The MPRIS bus name prefix is cut off, and the instance part stays.
    v.typePlayer("org.mpris.MediaPlayer2.vlc.instance4711");
    EXPECT_EQ(stored(), "vlc.instance4711");
    EXPECT_EQ(v.player, "vlc.instance4711");
    v.typePlayer("");
    EXPECT_EQ(stored(), "");
    EXPECT_EQ(v.playerSelected, 0);
    // No handler shows a hint, and the playback source is not rebuilt.
    EXPECT_NE(c->statusLabel->text().find("Auto-syncing"), std::string::npos);
}

TEST_F(PlayerPrefsFixture, TextThatIsNoPlayerNameKeepsThePreviousValue) {
    FakePreferencesView& v = open();
    v.typePlayer("totem");
    // Spaces around a name are trimmed, but one inside it is refused, as are ";", "*", "/" and the
    // empty part in "vlc..x".
    for (const char* bad : {"media player", "mpv; rm -rf ~", "*", "vlc..x", "mpv/"}) {
        SCOPED_TRACE(bad);
        v.typePlayer(bad);
        EXPECT_EQ(stored(), "totem");
        EXPECT_EQ(v.player, "totem"); // the field shows the kept value again
    }
    v.pickPlayer(2);
    v.typePlayer("no good");
    EXPECT_EQ(stored(), "mpv");
    EXPECT_EQ(v.playerSelected, 2);
}

TEST_F(PlayerPrefsFixture, WithoutTheControllerThePlayerFieldStoresNothing) {
    PreferencesWindow w(*c);
    FakePreferencesView& v = *tp.dialogs.preferencesViews.back();
    c.reset();
    v.typePlayer("mpv");
    EXPECT_FALSE(stored());
}

TEST_F(PrefsFixture, WithoutAPlayerChoiceTheBusIsNeverAsked) {
    FakePreferencesView& v = open();
    c->menuPrefs();
    // The window was shown twice without a listing; with a player choice the counter would have
    // risen at each showing.
    EXPECT_EQ(tp.players.listings, 0);
    EXPECT_TRUE(v.playerItems.empty());
    EXPECT_TRUE(v.playerNote.empty());
}

TEST(StartAtLogin, TheBoxShowsAndSetsTheLoginItem) {
    TestPlatform tp;
    // Set before the window is built, since the box is part of the content the view is built from.
    tp.loginItem.available = true;
    tp.loginItem.enabled = true;
    Controller c(tp.platform(), std::nullopt);
    c.menuPrefs();
    FakePreferencesView& v = *tp.dialogs.preferencesViews.back();
    EXPECT_EQ(v.content.startAtLoginTitle, std::optional<std::string>("Start at Login"));
    // The box adds 36 to the height: 376 without it, 412 with it.
    EXPECT_EQ(v.content.contentSize, (Size{460, 412}));
    EXPECT_TRUE(v.loginBox);

    // A click asks for the opposite of the present state, and the box then shows what the login
    // item reports.
    v.clickStartAtLogin();
    EXPECT_FALSE(tp.loginItem.enabled);
    EXPECT_FALSE(v.loginBox);
    v.clickStartAtLogin();
    EXPECT_TRUE(tp.loginItem.enabled);
    EXPECT_EQ(tp.loginItem.sets, 2);

    // Removed behind the program's back: the box says so when the window opens again.
    tp.loginItem.enabled = false;
    c.menuPrefs();
    EXPECT_FALSE(v.loginBox);

    // A change that fails leaves the box as the truth is, and says why in the log.
    tp.loginItem.failure = "cannot write /x/autostart/caplumina.desktop";
    // The box was off, so the click tries to turn the item on. The fake refuses, and the box goes
    // back to off.
    v.clickStartAtLogin();
    EXPECT_FALSE(v.loginBox);
    EXPECT_FALSE(tp.loginItem.enabled);
    ASSERT_FALSE(tp.log.lines.empty());
    EXPECT_EQ(tp.log.lines.back(), "Caplumina: cannot change Start at Login: cannot write "
                                   "/x/autostart/caplumina.desktop");
}

TEST(StartAtLogin, NoBoxWhereThePlatformHasNone) {
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    c.menuPrefs();
    FakePreferencesView& v = *tp.dialogs.preferencesViews.back();
    EXPECT_FALSE(v.content.startAtLoginTitle);
    EXPECT_EQ(tp.loginItem.sets, 0);
}

} // namespace
} // namespace caplumina

namespace caplumina {
namespace {

TEST(NameElision, WholeWordsLeftOutNeverHalfAWord) {
    // A width in characters, the ellipsis counting as one.
    const auto within = [](std::size_t n) {
        return [n](const std::string& s) {
            std::size_t chars = 0;
            // UTF-8 continuation bytes have the top bits 10, so leaving them out counts
            // characters: the ellipsis is three bytes, E2 80 A6, and counts as one.
            for (unsigned char c : s)
                chars += (c & 0xC0) != 0x80;
            return chars <= n;
        };
    };
    const struct {
        const char* text;
        std::size_t width;
        std::optional<std::string> shown;
    } cases[] = {
        {"Show.S01E02.en.srt", 30, "Show.S01E02.en.srt"},
        {"The.Long.Show.S01E02.en.srt", 23, "The.\u2026Show.S01E02.en.srt"},
        {"The.Long.Show.S01E02.en.srt", 20, "The.\u2026S01E02.en.srt"},
        {"The.Long.Show.S01E02.en.srt", 12, "The.\u2026en.srt"},
        {"Averyveryverylongword.S01E02.srt", 12, "\u2026S01E02.srt"}, // no room for the first word
        {"/home/me/Videos/Season 01", 16, "/home/\u2026Season 01"},
        {"/home/me/Videos/Season 01", 20, "/home/me/\u2026Season 01"},
        {"/home/me/Videos/Season 01", 12, "/home/me/\u202601"},
        {"Subtitles", 5, std::nullopt}, // one word: only a cut inside it fits
        {"Long.Name.Of.A.Thing", 6, "Long.\u2026"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(elidedAtSeparators(c.text, within(c.width)), c.shown) << c.text << " " << c.width;
}

} // namespace
} // namespace caplumina
