// The welcome text, the welcome window, the permission alert and menu
// action, the about box and the package-managed updater.

#include "core/AppDelegate.h"
#include "core/Controller.h"
#include "support/Fakes.h"
#include "ui/ManualUpdater.h"
#include "ui/Onboarding.h"
#include "ui/PackageManagedUpdater.h"
#include "ui/PlatformTexts.h"

#include <gtest/gtest.h>

namespace caplumina {
namespace {

using test::TestPlatform;

// Checks the alerts the program shows and the links it opens, by reading what the fake dialogs and
// workspace recorded. Where a particular button matters, its code is put into the fake's answers
// before the alert is opened. The welcome text is tested in two stages, first the runs from
// onboardingBody and then their filtering by withoutMissingSymbols, and the welcome alert is
// compared with the result of both. Tests of the menu actions go through a Controller on a
// TestPlatform, while the updater tests pass fakes directly to the updater. The link below is the
// one expected in the workspace's opened list when the Automation pane is opened.
const char* const kAutomationLink =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Automation";

// A section is four runs in a fixed order: icon, two spaces, title, body. Section i starts at run
// 4 * i, so "Fine-tune" with i = 3 takes runs 12 to 15.
TEST(OnboardingBody, SixSectionsOfIconSpacesTitleAndBody) {
    const AttributedText t = Controller::onboardingBody(macTexts().welcome);
    // The title is used twice, in the icon's attachment and in the title run. Every body ends in a
    // newline, which makes a section one paragraph. Literals are split where a digit follows a hex
    // escape, as between \xB1 and 0.5, since the escape would otherwise take in the 0.
    struct Section {
        const char *symbol, *title, *body;
    } sections[] = {
        {"tv", "Auto-sync",
         " \xE2\x80\x94 Play in the TV app \xE2\x80\x94 Caplumina follows automatically, windowed "
         "or full screen.\n"},
        {"doc.badge.plus", "Load subtitles",
         " \xE2\x80\x94 Drag an .srt/.vtt onto the bar, or \xF0\x9D\x97\xA6 menu \xE2\x86\x92 Open "
         "Subtitle. Next episodes load by number.\n"},
        {"arrow.up.and.down.and.arrow.left.and.right", "Move & resize",
         " \xE2\x80\x94 Drag the bar anywhere; drag its edges to resize. Hover shows the "
         "outline.\n"},
        {"keyboard", "Fine-tune",
         " \xE2\x80\x94 Click the bar once, then \xE2\x86\x90 \xE2\x86\x92 (\xC2\xB1"
         "0.5 s) "
         "\xC2\xB7 , . (\xC2\xB1"
         "0.1 s) \xC2\xB7 + \xE2\x88\x92 text size \xC2\xB7 T "
         "background.\n"},
        {"text.bubble", "Study",
         " \xE2\x80\x94 Click the bar once, then r replays the line \xC2\xB7 p n previous, next "
         "line \xC2\xB7 e pause at each line\xE2\x80\x99s end \xC2\xB7 c copy (C each new line) "
         "\xC2\xB7 l list of lines. Also in the menu \xE2\x86\x92 Study.\n"},
        {"lock.shield", "Permission",
         " \xE2\x80\x94 If macOS asks to let Caplumina control \xE2\x80\x9CTV\xE2\x80\x9D, click "
         "Allow.\n"},
    };
    // Six sections of four runs. This has to stop the test on failure, because the loop reads up
    // to run 4 * 5 + 3 = 23.
    ASSERT_EQ(t.runs.size(), 24u);
    // One style shared by all runs, icons and spaces included. headIndent applies to the lines
    // after a paragraph's first, so wrapped text is indented by 24.
    ParagraphStyle para;
    para.paragraphSpacing = 12;
    para.lineSpacing = 2;
    para.headIndent = 24;
    for (std::size_t i = 0; i < std::size(sections); ++i) {
        SCOPED_TRACE(i);
        const AttributedRun& icon = t.runs[4 * i];
        const AttributedRun& spaces = t.runs[4 * i + 1];
        const AttributedRun& title = t.runs[4 * i + 2];
        const AttributedRun& body = t.runs[4 * i + 3];

        // These bytes are U+FFFC, the object replacement character, which holds the place of an
        // attachment in attributed text.
        EXPECT_EQ(icon.text, "\xEF\xBF\xBC");
        ASSERT_TRUE(icon.attributes.attachment);
        EXPECT_EQ(
            *icon.attributes.attachment,
            (TextAttachment{sections[i].symbol, 15, FontWeight::Semibold, sections[i].title}));
        EXPECT_EQ(icon.attributes.paragraph, para);

        EXPECT_EQ(spaces.text, "  ");
        EXPECT_EQ(spaces.attributes.font, (Font{"", 13, FontWeight::Regular}));
        // The spaces carry no semantic colour, unlike the title and the body, which use the
        // primary and secondary label colours.
        EXPECT_EQ(spaces.attributes.semanticForeground, SemanticColor::None);
        EXPECT_EQ(spaces.attributes.paragraph, para);

        EXPECT_EQ(title.text, sections[i].title);
        EXPECT_EQ(title.attributes.font, (Font{"", 13, FontWeight::Bold}));
        EXPECT_EQ(title.attributes.semanticForeground, SemanticColor::PrimaryLabel);
        EXPECT_EQ(title.attributes.paragraph, para);

        EXPECT_EQ(body.text, sections[i].body);
        EXPECT_EQ(body.attributes.font, (Font{"", 13, FontWeight::Regular}));
        EXPECT_EQ(body.attributes.semanticForeground, SemanticColor::SecondaryLabel);
        EXPECT_EQ(body.attributes.paragraph, para);
    }
}

// Dropping an icon takes its spacer run with it but leaves the title and body. Without "keyboard",
// 24 runs become 22: the runs before 12 keep their index, "Fine-tune" moves from 14 to 12, and the
// next section's icon moves from 16 to 14.
TEST(OnboardingBody, MissingSymbolDropsItsIconAndTwoSpacesOnly) {
    const AttributedText full = Controller::onboardingBody(macTexts().welcome);
    // The predicate answers whether a symbol is available; false removes it.
    const AttributedText t = withoutMissingSymbols(
        full, [](const TextAttachment& a) { return a.symbolName != "keyboard"; });
    ASSERT_EQ(t.runs.size(), 22u);
    EXPECT_EQ(t.runs[10].text, "Move & resize");
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with". The
    // same idiom is used throughout these tests.
    EXPECT_EQ(t.runs[11].text.rfind(" \xE2\x80\x94 Drag the bar", 0), 0u);
    EXPECT_EQ(t.runs[12].text, "Fine-tune"); // straight after the previous body
    EXPECT_EQ(t.runs[13].text.rfind(" \xE2\x80\x94 Click the bar", 0), 0u);
    EXPECT_TRUE(t.runs[14].attributes.attachment);
    EXPECT_EQ(t.runs[15].text, "  ");
    // With no symbol available, two runs per section remain, 6 * 2 = 12, and the text starts
    // directly with a title.
    const AttributedText none =
        withoutMissingSymbols(full, [](const TextAttachment&) { return false; });
    ASSERT_EQ(none.runs.size(), 12u);
    for (const auto& r : none.runs)
        EXPECT_FALSE(r.attributes.attachment);
    EXPECT_EQ(none.runs[0].text, "Auto-sync");
}

TEST(Welcome, AlertWithTextViewAndOneButtonAfterActivation) {
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    // Set before the alert is opened, because the text placed in the accessory has already been
    // filtered.
    tp.dialogs.missingSymbols = {"lock.shield"};
    const int activations = tp.app.activations;
    // 1000 is the AppKit code for an alert's first button, here the only one.
    tp.dialogs.answers = {1000};
    c.menuHowTo();
    EXPECT_EQ(tp.app.activations, activations + 1);
    ASSERT_EQ(tp.dialogs.alerts.size(), 1u);
    const Alert& a = tp.dialogs.alerts[0];
    EXPECT_EQ(a.messageText, "Welcome to Caplumina");
    EXPECT_EQ(a.informativeText, "");
    EXPECT_EQ(a.buttons, std::vector<std::string>{"Get Started"});
    ASSERT_TRUE(a.accessory);
    EXPECT_EQ(a.accessory->width, 440);
    EXPECT_EQ(a.accessory->initialHeight, 10);
    EXPECT_EQ(a.accessory->extraHeight, 8);
    EXPECT_FALSE(a.accessory->editable);
    EXPECT_FALSE(a.accessory->selectable);
    EXPECT_FALSE(a.accessory->drawsBackground);
    EXPECT_EQ(a.accessory->text.runs.size(), 22u); // the lock icon could not be shown
    // Compares the whole string as well as the run count, so removing the wrong icon would also be
    // noticed.
    EXPECT_EQ(
        a.accessory->text.string(),
        withoutMissingSymbols(Controller::onboardingBody(macTexts().welcome),
                              [](const TextAttachment& t) { return t.symbolName != "lock.shield"; })
            .string());
}

// The second delegate runs on the same platform and so sees the DidOnboard flag stored by the
// first launch. That is why the alert count stays at 1.
TEST(Welcome, FirstLaunchOnlyAndAfterTheMenuItemExists) {
    TestPlatform tp;
    AppDelegate d;
    d.applicationDidFinishLaunching(tp.platform(), {"caplumina"});
    ASSERT_EQ(tp.dialogs.alerts.size(), 1u);
    EXPECT_EQ(tp.dialogs.alerts[0].messageText, "Welcome to Caplumina");
    EXPECT_EQ(tp.statusBar.items.size(), 1u);
    EXPECT_TRUE(tp.defaults.boolForKey("DidOnboard"));
    AppDelegate again;
    again.applicationDidFinishLaunching(tp.platform(), {"caplumina"});
    EXPECT_EQ(tp.dialogs.alerts.size(), 1u);
}

// Only the first button, 1000, opens the settings link. The second button, 1001, and -1000, which
// belongs to neither button, must open nothing.
TEST(PermissionAlert, TextsButtonsAndAnswers) {
    struct Case {
        long answer;
        std::vector<std::string> opened;
    } cases[] = {{1000, {kAutomationLink}}, {1001, {}}, {-1000, {}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.answer);
        // A new platform for each case, so the opened links and alerts of one answer cannot leak
        // into the next.
        TestPlatform tp;
        Controller c(tp.platform(), std::nullopt);
        // Taken before the alert, to show afterwards that it changes neither the status text nor
        // the hint's end time. menuGrantPermission, in contrast, sets both.
        const std::string status = c.statusLabel->text();
        const double hintUntil = c.hintUntil;
        const int activations = tp.app.activations;
        tp.dialogs.answers = {k.answer};
        c.presentPermissionAlert();
        EXPECT_EQ(tp.app.activations, activations + 1);
        ASSERT_EQ(tp.dialogs.alerts.size(), 1u);
        const Alert& a = tp.dialogs.alerts[0];
        EXPECT_EQ(a.style, AlertStyle::Warning);
        // Pins the numeric value as well, which equals AppKit's warning style.
        EXPECT_EQ(static_cast<int>(a.style), 0);
        EXPECT_EQ(a.messageText, "Caplumina can't follow the TV app");
        EXPECT_EQ(a.informativeText,
                  "Automation permission is turned off, so precise sync in windowed playback is "
                  "unavailable.\n\nEnable it in System Settings \xE2\x80\xBA Privacy & Security "
                  "\xE2\x80\xBA Automation \xE2\x80\xBA Caplumina \xE2\x86\x92 TV.");
        EXPECT_EQ(a.buttons, (std::vector<std::string>{"Open System Settings", "Later"}));
        EXPECT_FALSE(a.accessory);
        EXPECT_EQ(tp.workspace.opened, k.opened);
        // Neither answer touches the status line.
        EXPECT_EQ(c.statusLabel->text(), status);
        EXPECT_EQ(c.hintUntil, hintUntil);
    }
}

TEST(PermissionAlert, WithoutASettingsPaneNothingOpens) {
    TestPlatform tp;
    // Stands for a platform that has no Automation pane to open.
    tp.workspace.automationURL.reset();
    Controller c(tp.platform(), std::nullopt);
    tp.dialogs.answers = {1000};
    c.presentPermissionAlert();
    // The menu action still writes its hint to the status line when there is no link. Only the
    // opening is skipped, for the alert's first button and for the menu item alike.
    c.menuGrantPermission();
    EXPECT_TRUE(tp.workspace.opened.empty());
    EXPECT_EQ(c.statusLabel->text(), "Enable Caplumina \xE2\x86\x92 TV in the Automation list");
}

TEST(GrantPermission, OpensThePaneDirectlyAndHintsForThreeSeconds) {
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    // Moved after construction so the end of the hint is exact: 2000 + 3 = 2003.
    tp.clock.now = 2000;
    c.menuGrantPermission();
    // The menu item goes straight to the pane and does not ask first, unlike
    // presentPermissionAlert.
    EXPECT_TRUE(tp.dialogs.alerts.empty());
    EXPECT_EQ(tp.workspace.opened, std::vector<std::string>{kAutomationLink});
    EXPECT_EQ(c.statusLabel->text(), "Enable Caplumina \xE2\x86\x92 TV in the Automation list");
    EXPECT_EQ(c.hintUntil, 2003);
}

TEST(About, TitleTwoParagraphsCreditAndDefaultButton) {
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    const int activations = tp.app.activations;
    c.menuAbout();
    EXPECT_EQ(tp.app.activations, activations + 1);
    ASSERT_EQ(tp.dialogs.alerts.size(), 1u);
    const Alert& a = tp.dialogs.alerts[0];
    EXPECT_EQ(a.messageText, "Caplumina 0.1");
    EXPECT_TRUE(a.buttons.empty()); // the platform's single default button
    const std::string first = "Floating subtitles for the Apple TV app \xE2\x80\x94 auto-synced to "
                              "playback, even in full screen.";
    // Must hold before the text is cut below, since the cut assumes that this paragraph and its
    // blank line come first.
    ASSERT_EQ(a.informativeText.rfind(first + "\n\n", 0), 0u);
    // Skips the first paragraph and the two newlines after it. The rest may contain no further
    // newline, so the text has exactly two paragraphs.
    const std::string credit = a.informativeText.substr(first.size() + 2);
    EXPECT_EQ(credit.find('\n'), std::string::npos); // one paragraph, one sentence
    EXPECT_NE(credit.find("MediaRemote Adapter"), std::string::npos);
    EXPECT_NE(credit.find("BSD-3-Clause"), std::string::npos);
    EXPECT_NE(credit.find("https://github.com/"), std::string::npos);
}

// With no executable path given, the updater uses the wording for an installed package.
TEST(PackageManagedUpdater, SaysThePackageManagerUpdatesAndShowsTheVersion) {
    test::FakeDialogs dialogs;
    PackageManagedUpdater u(dialogs, "0.1");
    u.checkForUpdates();
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    const Alert& a = dialogs.alerts[0];
    EXPECT_EQ(a.messageText, "Updates come from your package manager");
    EXPECT_EQ(a.informativeText.rfind("Caplumina 0.1 is installed.", 0), 0u);
    EXPECT_NE(a.informativeText.find("package manager"), std::string::npos);
    EXPECT_TRUE(a.buttons.empty());
}

// The location decides the wording. /usr counts as packaged except below /usr/local, and
// "/usrx/bin" shows that a whole path component must match, not just the leading characters
// "/usr".
TEST(PackageManagedUpdater, AProgramRunFromABuildTreeIsNotCalledInstalled) {
    const struct {
        const char* executable;
        bool packaged;
    } cases[] = {
        {"/usr/bin/caplumina", true},
        {"/usr/lib/x86_64-linux-gnu/caplumina/caplumina", true},
        {"/app/bin/caplumina", true},
        {"/snap/caplumina/12/bin/caplumina", true},
        {"/usr/local/bin/caplumina", false},
        {"/home/me/src/caplumina/build/debug/app/caplumina", false},
        {"/opt/caplumina/bin/caplumina", false},
        {"/usrx/bin/caplumina", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PackageManagedUpdater::inPackagedLocation(c.executable), c.packaged)
            << c.executable;
    }
    test::FakeDialogs dialogs;
    PackageManagedUpdater u(dialogs, "0.1", "/home/me/src/caplumina/build/debug/app/caplumina");
    u.checkForUpdates();
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    const Alert& a = dialogs.alerts[0];
    EXPECT_EQ(a.messageText, "Caplumina is not an installed package");
    // The message names the directory of the executable: the final "/caplumina" of the path passed
    // in is left off.
    EXPECT_EQ(a.informativeText.rfind("Caplumina 0.1 runs from "
                                      "/home/me/src/caplumina/build/debug/app, not from a package",
                                      0),
              0u)
        << a.informativeText;
    // Advice about a package manager would be wrong for a program run from a build tree, so the
    // phrase may not appear at all.
    EXPECT_EQ(a.informativeText.find("package manager"), std::string::npos);
}

// The releases URL decides both the text and the buttons. Without one, even the first-button
// answer opens nothing; with one, the first button opens it and the second does not.
TEST(ManualUpdater, SaysItDoesNotUpdateAndOffersTheReleasesPageWhenThereIsOne) {
    struct Case {
        std::string releasesURL;
        std::vector<long> answers;
        std::vector<std::string> opened;
    } cases[] = {
        {"", {alertFirstButtonReturn}, {}}, // no page: nothing to open, the platform's OK
        {"https://example.org/caplumina/releases",
         {alertFirstButtonReturn},
         {"https://example.org/caplumina/releases"}},
        {"https://example.org/caplumina/releases", {alertSecondButtonReturn}, {}},
    };
    for (const auto& c : cases) {
        // Fakes are made afresh for each case, so the alert count and the opened list start empty.
        test::FakeDialogs dialogs;
        dialogs.answers.assign(c.answers.begin(), c.answers.end());
        test::FakeWorkspace workspace;
        ManualUpdater u(dialogs, workspace, "0.1", c.releasesURL);
        u.checkForUpdates();
        ASSERT_EQ(dialogs.alerts.size(), 1u);
        const Alert& a = dialogs.alerts[0];
        EXPECT_EQ(a.messageText, "Caplumina does not update itself");
        EXPECT_EQ(a.style, AlertStyle::Informational);
        EXPECT_EQ(a.informativeText.rfind("Caplumina 0.1 is installed.\n\n", 0), 0u);
        EXPECT_NE(a.informativeText.find("did not look for a newer version"), std::string::npos);
        // Compares two truth values, so one line covers both directions: the releases page is
        // mentioned exactly when there is a URL. For an empty URL both sides are false.
        EXPECT_EQ(a.informativeText.find("releases page") != std::string::npos,
                  !c.releasesURL.empty());
        if (c.releasesURL.empty())
            EXPECT_TRUE(a.buttons.empty());
        else
            EXPECT_EQ(a.buttons, (std::vector<std::string>{"Open Releases Page", "OK"}));
        EXPECT_EQ(workspace.opened, c.opened) << c.releasesURL;
    }
}

} // namespace
} // namespace caplumina
