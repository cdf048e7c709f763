// The status item: its menu table, its icon, the panel's context menu, the
// no-tray message and the actions this subsystem carries out.

#include "ui/StatusMenu.h"

#include "core/Controller.h"
#include "support/Fakes.h"
#include "ui/PlatformTexts.h"
#include "ui/PreferencesWindow.h"

#include <gtest/gtest.h>

namespace caplumina {
namespace {

using test::TestPlatform;
using Action = void (Controller::*)();

// Checks the status menu at two levels: the entry tables returned by statusMenuEntries and
// studyMenuEntries, and the real menu a Controller installs in the fake status bar of a
// TestPlatform. The table tests compare entries with hand-written rows by position, so order
// counts as much as wording. The remaining tests build a Controller, run an item's action or
// callback and read the effect from counters and lists in the fakes. There the TestPlatform is
// declared before the Controller, so it outlives it, and conditions that matter at start-up are
// set between the two.
struct Row {
    const char* title; // "" for a separator
    const char* key;
    Action action;
};

// Rows are matched by index, separators included. Adding or moving a top-level row therefore also
// means changing timingRow and studyRow below, and the literal 5 in the test of the built menu.
TEST(StatusMenu, TitlesOrderKeysAndActions) {
    const Row top[] = {
        {"Open Subtitle\u2026", "o", &Controller::menuOpen},
        {"Open Second Subtitle\u2026", "O", &Controller::menuOpenSecond},
        {"Remove Second Subtitle", "", &Controller::menuRemoveSecond},
        {"Re-enable Episode Auto-pick", "a", &Controller::menuAutoPick},
        {"", "", nullptr},
        {"Subtitle Timing", "", nullptr},
        {"Study", "", nullptr},
        {"Bigger Text", "+", &Controller::menuFontUp},
        {"Smaller Text", "-", &Controller::menuFontDown},
        {"Toggle Background Style", "t", &Controller::menuToggleBG},
        {"Reset Strip Position", "", &Controller::menuResetPosition},
        {"", "", nullptr},
        {"Preferences\u2026", ",", &Controller::menuPrefs},
        {"Check for Updates\u2026", "", &Controller::menuCheckUpdates},
        {"Grant TV Permission\u2026", "", &Controller::menuGrantPermission},
        {"How to Use\u2026", "", &Controller::menuHowTo},
        {"About Caplumina", "", &Controller::menuAbout},
        {"", "", nullptr},
        {"Quit Caplumina", "q", &Controller::menuQuit},
    };
    // The minus sign is written as its UTF-8 bytes, and the literal is split after \x92 because a
    // hex escape swallows every hex digit that follows. Unsplit, "\x920.5 s" would begin with the
    // single escape \x920, which does not fit in a char.
    const Row timing[] = {
        {"\xE2\x88\x92"
         "0.5 s",
         "", &Controller::menuOffsetM5},
        {"\xE2\x88\x92"
         "0.1 s",
         "", &Controller::menuOffsetM1},
        {"+0.1 s", "", &Controller::menuOffsetP1},
        {"+0.5 s", "", &Controller::menuOffsetP5},
        {"Sync to Audio", "", &Controller::menuSyncToAudio},
    };
    // Taking rows as const auto& keeps the array type, so std::size works; a pointer would lose
    // the length. ASSERT_EQ returns from the lambda alone, which guards the indexing in this loop
    // but lets the test body carry on.
    auto check = [](const std::vector<MenuEntry>& entries, const auto& rows) {
        ASSERT_EQ(entries.size(), std::size(rows));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(i);
            const bool sep = std::string(rows[i].title).empty();
            EXPECT_EQ(entries[i].separator, sep);
            EXPECT_EQ(entries[i].title, rows[i].title);
            EXPECT_EQ(entries[i].keyEquivalent, rows[i].key);
            // Null member pointers compare equal, so separators and the two submenu parents pass
            // only if the table gives them no action.
            EXPECT_TRUE(entries[i].action == rows[i].action);
        }
    };
    // No study state is passed, so the Study rows expected below are those of the default state,
    // with no hint row on top.
    const auto entries = statusMenuEntries(macTexts());
    check(entries, top);
    const Row study[] = {
        {"Replay Line", "r", &Controller::replayLine},
        {"Previous Line", "p", &Controller::previousLine},
        {"Next Line", "n", &Controller::nextLine},
        {"", "", nullptr},
        {"Pause at Each Line’s End", "e", &Controller::togglePauseAtLineEnd},
        {"Pause at the Second Track’s Line Ends", "", &Controller::togglePauseOnSecondTrack},
        {"Pause While the Pointer Is over the Text", "", &Controller::togglePauseWhileHovering},
        {"", "", nullptr},
        {"Copy Line", "c", &Controller::copyLine},
        {"Copy Both Tracks’ Lines", "", &Controller::toggleCopyBothTracks},
        {"Copy Each New Line", "C", &Controller::toggleCopyEachLine},
        {"", "", nullptr},
        {"List of Lines…", "l", &Controller::openLinesWindow},
    };
    // Positions count the separator: four subtitle items take 0 to 3, the separator takes 4, and
    // the timing parent lands on 5.
    const std::size_t timingRow = 5; // "Subtitle Timing"
    const std::size_t studyRow = 6;  // "Study"
    check(entries[timingRow].submenu, timing);
    check(entries[studyRow].submenu, study);
    // Works in both directions: rows 5 and 6 must have a submenu, and every other row must have
    // none.
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].submenu.empty(), i != timingRow && i != studyRow) << i;
}

// Covers the four combinations of seeking and pausing. A non-empty hint becomes a disabled first
// row without an action and pushes the usual 13 rows down by one.
TEST(StatusMenu, StudyItemsGreyedOutWithTheHintWhenThePlayerCannot) {
    struct Case {
        SteerAvailability offered;
        bool seekEnabled, pauseEnabled;
    } cases[] = {
        {{true, true, ""}, true, true},
        {{false, true, "The player cannot seek"}, false, true},
        {{true, false, "The player cannot pause"}, true, false},
        {{false, false, "No player to steer"}, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.offered.hint);
        StudyMenuState state;
        state.offered = k.offered;
        // One toggle is set and the other pause toggles are left alone, so the test can tell a
        // ticked row from an unticked one.
        state.pauseAtLineEnd = true;
        const auto entries = studyMenuEntries(state);
        // Index of the first ordinary row: 0 without a hint, 1 with one. All positions below are
        // relative to it.
        std::size_t i = 0;
        if (!k.offered.hint.empty()) {
            EXPECT_EQ(entries[0].title, k.offered.hint);
            EXPECT_FALSE(entries[0].enabled);
            EXPECT_EQ(entries[0].action, nullptr);
            i = 1;
        }
        // 13 is three seeking rows, three pause rows, three copy rows and the list of lines, plus
        // three separators. With a hint the total is 14.
        ASSERT_EQ(entries.size(), i + 13);
        for (std::size_t s = i; s < i + 3; ++s)
            EXPECT_EQ(entries[s].enabled, k.seekEnabled) << entries[s].title;
        // Starts at i + 4 to step over the separator at i + 3. With a hint, these are rows 5 to 7.
        for (std::size_t s = i + 4; s < i + 7; ++s)
            EXPECT_EQ(entries[s].enabled, k.pauseEnabled) << entries[s].title;
        // The tick follows the setting and not the availability: it must stay even in the cases
        // where pausing is greyed out. An empty optional, as on "Copy Line", marks a row that is
        // no toggle at all.
        EXPECT_EQ(entries[i + 4].checked, std::optional<bool>(true));
        EXPECT_EQ(entries[i + 5].checked, std::optional<bool>(false));
        for (std::size_t s = i + 8; s < entries.size(); ++s)
            EXPECT_TRUE(entries[s].enabled) << entries[s].title; // copying needs no player
        EXPECT_FALSE(entries[i + 8].checked);                    // "Copy Line" is no toggle
    }
}

TEST(StatusMenu, BuiltOnceWithVariableLengthIconAndEnabledItems) {
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    ASSERT_EQ(tp.statusBar.items.size(), 1u);
    EXPECT_EQ(tp.statusBar.lengths, std::vector<double>{-2});
    const test::FakeStatusItem& item = *tp.statusBar.items[0];
    // The menu is set once during construction, and the Controller's statusItem is the very object
    // the fake bar recorded.
    EXPECT_EQ(item.menuSets, 1);
    EXPECT_EQ(c.statusItem.get(), &item);

    const Menu& menu = item.menu;
    // Expected entries are built from the Controller's own study state, so greyed rows and a
    // possible hint match what it offers at start-up.
    const auto entries = statusMenuEntries(macTexts(), c.studyMenuState());
    ASSERT_EQ(menu.items.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        const MenuItem& m = menu.items[i];
        EXPECT_EQ(m.title, entries[i].title);
        EXPECT_EQ(m.keyEquivalent, entries[i].keyEquivalent);
        EXPECT_EQ(m.separator, entries[i].separator);
        // The built item holds a callable while the entry holds a member pointer, so only their
        // presence can be compared here.
        EXPECT_EQ(static_cast<bool>(m.action), entries[i].action != nullptr);
        EXPECT_EQ(m.submenu.size(), entries[i].submenu.size());
        if (!m.separator) {
            EXPECT_TRUE(m.enabled);
        }
        // Ends the test on a mismatch, because the loop below indexes both submenus with the same
        // counter.
        ASSERT_EQ(m.submenu.size(), entries[i].submenu.size());
        for (std::size_t k = 0; k < m.submenu.size(); ++k) {
            const MenuItem& s = m.submenu[k];
            const MenuEntry& e = entries[i].submenu[k];
            EXPECT_EQ(s.title, e.title);
            EXPECT_EQ(s.enabled, e.enabled);
            EXPECT_EQ(s.checked, e.checked);
            EXPECT_EQ(static_cast<bool>(s.action), e.action != nullptr);
            EXPECT_EQ(s.keyEquivalent, e.keyEquivalent);
            if (i == 5) { // the timing items carry no keys
                EXPECT_TRUE(s.keyEquivalent.empty());
            }
        }
    }
    // Not a template: the icon keeps its colours in light and dark bars.
    EXPECT_FALSE(item.icon.isTemplate);
    EXPECT_EQ(item.icon.size, (Size{18, 18}));
}

// Order matters because the first shape is an opaque white plate that would cover the black bars
// if it came after them. Both bars are centred in the 18-point width: 5.5 + 7.0 / 2 = 9 and 3.5 +
// 11.0 / 2 = 9. Their radius of 1.3 is half the height of 2.6, which gives fully round ends.
TEST(StatusMenu, IconShapesInDrawingOrder) {
    const DrawnIcon icon = statusIcon();
    ASSERT_EQ(icon.shapes.size(), 4u);
    const Color white{1, 1, 1, 1}, black{0, 0, 0, 1};
    EXPECT_EQ(icon.shapes[0].rect, (Rect{0.5, 0.5, 17, 17}));
    EXPECT_EQ(icon.shapes[0].cornerRadius, 4.5);
    EXPECT_EQ(icon.shapes[0].fill, white);
    EXPECT_FALSE(icon.shapes[0].stroke);
    EXPECT_EQ(icon.shapes[1].rect, (Rect{0.5, 0.5, 17, 17}));
    EXPECT_FALSE(icon.shapes[1].fill);
    EXPECT_EQ(icon.shapes[1].stroke, (Color{0, 0, 0, 0.18}));
    EXPECT_EQ(icon.shapes[1].lineWidth, 0.5);
    EXPECT_EQ(icon.shapes[2].rect, (Rect{5.5, 9.6, 7.0, 2.6}));
    EXPECT_EQ(icon.shapes[2].cornerRadius, 1.3);
    EXPECT_EQ(icon.shapes[2].fill, black);
    EXPECT_EQ(icon.shapes[3].rect, (Rect{3.5, 5.2, 11.0, 2.6}));
    EXPECT_EQ(icon.shapes[3].cornerRadius, 1.3);
    EXPECT_EQ(icon.shapes[3].fill, black);
}

TEST(StatusMenu, PanelSecondaryClickOpensTheSameMenu) {
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    ASSERT_TRUE(tp.panel().contextMenu);
    tp.panel().contextMenu();
    tp.panel().contextMenu();
    // Pop-ups are counted on the status item itself, which shows that the panel borrows that menu
    // and that a second click opens it again.
    EXPECT_EQ(tp.statusBar.items[0]->popUps, 2);
}

TEST(StatusMenu, NoTrayIsLoggedOnceWithTheWayToTheMenu) {
    {
        TestPlatform tp;
        Controller c(tp.platform(), std::nullopt);
        EXPECT_TRUE(tp.log.lines.empty());
    }
    TestPlatform tp;
    // Set before the Controller is built, so that construction already finds no tray. The block
    // above is the counterpart: with a tray, nothing is logged.
    tp.statusBar.trayAvailable = false;
    Controller c(tp.platform(), std::nullopt);
    tp.app.advance(1.0); // ticks do not repeat it
    ASSERT_EQ(tp.log.lines.size(), 1u);
    EXPECT_NE(tp.log.lines[0].find("right-click the subtitle panel"), std::string::npos);
}

TEST(StatusMenu, ActionsReachTheControllerOnlyWhileItExists) {
    TestPlatform tp;
    Menu menu;
    {
        Controller c(tp.platform(), std::nullopt);
        // A copy, so the callables can still be run after the inner scope has destroyed the
        // Controller.
        menu = tp.statusBar.items[0]->menu;
        const MenuItem* about = tp.statusBar.items[0]->find({"About Caplumina"});
        ASSERT_NE(about, nullptr);
        about->action();
        EXPECT_EQ(tp.dialogs.alerts.size(), 1u);
    }
    for (const MenuItem& m : menu.items)
        if (m.action)
            m.action(); // the controller is gone: nothing happens, nothing crashes
    // Still the one alert from the inner scope, although the loop also ran "About Caplumina" and
    // "How to Use", which open an alert while a Controller lives.
    EXPECT_EQ(tp.dialogs.alerts.size(), 1u);
}

TEST(StatusMenu, QuitSavesCancelsAndTerminates) {
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    tp.statusBar.items[0]->find({"Quit Caplumina"})->action();
    // Read while the Controller still exists, so the cancel comes from the action and not from its
    // destruction. The fake merely counts terminations, which lets the test go on.
    EXPECT_EQ(tp.source->cancels, 1);
    EXPECT_EQ(tp.app.terminations, 1);
}

TEST(StatusMenu, CheckForUpdatesActivatesThenAsksTheUpdater) {
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    // Activations are compared with a count taken just before the action, so any made during
    // construction do not matter.
    const int before = tp.app.activations;
    tp.statusBar.items[0]->find({"Check for Updates\u2026"})->action();
    EXPECT_EQ(tp.app.activations, before + 1);
    ASSERT_NE(tp.updater, nullptr);
    EXPECT_EQ(tp.updater->checks, 1);
}

TEST(StatusMenu, PreferencesCreatedOnceRefreshedAndCentredEachTime) {
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    // The window is created on first use, not with the Controller.
    EXPECT_FALSE(c.prefsWindow);
    const MenuItem* prefs = tp.statusBar.items[0]->find({"Preferences\u2026"});
    prefs->action();
    ASSERT_EQ(tp.dialogs.preferencesViews.size(), 1u);
    // Kept to prove by address that the second opening reuses the window.
    PreferencesWindow* first = c.prefsWindow.get();
    test::FakePreferencesView& view = *tp.dialogs.preferencesViews[0];
    EXPECT_EQ(view.centers, 1);
    EXPECT_EQ(view.orderFronts, 1);
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(view.valueText(PreferenceSlider::Font), "28");

    view.visible = false; // the user closed it: hidden, kept
    // Written straight to the field, without telling the view. The 40 found at the end can
    // therefore only come from the refresh done on opening.
    c.fontSize = 40;      // changed with the keys meanwhile
    const int activations = tp.app.activations;
    prefs->action();
    EXPECT_EQ(tp.dialogs.preferencesViews.size(), 1u);
    EXPECT_EQ(c.prefsWindow.get(), first);
    EXPECT_EQ(view.centers, 2);
    EXPECT_EQ(view.orderFronts, 2);
    EXPECT_EQ(tp.app.activations, activations + 1);
    EXPECT_EQ(view.sliderValue(PreferenceSlider::Font), 40);
    EXPECT_EQ(view.valueText(PreferenceSlider::Font), "40");
}

} // namespace
} // namespace caplumina
