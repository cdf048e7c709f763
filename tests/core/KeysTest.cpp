// The keyboard table and what the keys do to the controller.

#include "core/Controller.h"
#include "core/KeyCommand.h"
#include "overlay/SubtitlePanel.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

namespace caplumina {
namespace {

using test::TestPlatform;

// Checks key handling in two stages: first the plain mapping from a key event to an optional
// command, then what a controller does when such events are handed to it. The controller runs on
// fakes, so results are read from its own fields, the text of its status label and the counts the
// fakes keep. Each fixture test starts with a fresh platform and controller, but the key presses
// within one test build on each other, so their order matters. The last test sends its keys
// through the panel instead of straight to the controller.
constexpr unsigned long kShift = modifier::Shift;
constexpr unsigned long kCmd = modifier::Command;
constexpr unsigned long kOpt = modifier::Option;
constexpr unsigned long kCtrl = modifier::Control;

// Leaves the characters absent, which is a different input from the empty string that chars("")
// gives; the table covers both.
KeyEvent code(unsigned short keyCode, unsigned long flags = 0) {
    return KeyEvent{keyCode, flags, std::nullopt};
}
// The key code is Unknown, so only the text can select a command. The text is given as Shift has
// already changed it: Shift with the O key is "O", not "o" with a flag.
KeyEvent chars(const char* text, unsigned long flags = 0) {
    return KeyEvent{keycode::Unknown, flags, std::string(text)};
}

// The rows pin down precedence as well as values. A known key code is used before any text, Shift
// turns the arrows from timing to resizing, and the other modifiers leave an arrow's command as it
// is. Letters are matched by case and not by the Shift flag: "F" has no command even with no flags
// set.
TEST(KeyTable, EachKeyAndModifierToItsCommand) {
    using A = KeyAction;
    struct Case {
        KeyEvent event;
        // Empty means the key must give no command at all, so a row also fails when an unexpected
        // command comes back.
        std::optional<KeyCommand> command;
    } cases[] = {
        // by key code
        {code(keycode::Escape), KeyCommand{A::Quit}},
        {code(keycode::Escape, kShift | kCmd | kOpt | kCtrl), KeyCommand{A::Quit}},
        {code(keycode::LeftArrow), KeyCommand{A::BumpOffset, -0.5}},
        {code(keycode::LeftArrow, kShift), KeyCommand{A::Resize, -60, 0}},
        {code(keycode::RightArrow), KeyCommand{A::BumpOffset, 0.5}},
        {code(keycode::RightArrow, kCmd), KeyCommand{A::BumpOffset, 0.5}},
        {code(keycode::RightArrow, kShift), KeyCommand{A::Resize, 60, 0}},
        {code(keycode::RightArrow, kShift | kCmd), KeyCommand{A::Resize, 60, 0}},
        {code(keycode::DownArrow), KeyCommand{A::BumpScale, -0.0005}},
        {code(keycode::DownArrow, kShift), KeyCommand{A::Resize, 0, 30}},
        {code(keycode::UpArrow), KeyCommand{A::BumpScale, 0.0005}},
        {code(keycode::UpArrow, kShift), KeyCommand{A::Resize, 0, -30}},
        {code(keycode::UpArrow, kCtrl | kOpt), KeyCommand{A::BumpScale, 0.0005}},
        // the code wins over characters the platform may attach to it
        {KeyEvent{keycode::LeftArrow, 0, std::string("q")}, KeyCommand{A::BumpOffset, -0.5}},
        // by first character
        {chars(","), KeyCommand{A::BumpOffset, -0.1}},
        {chars("."), KeyCommand{A::BumpOffset, 0.1}},
        {chars("f"), KeyCommand{A::CycleFPS}},
        {chars("1"), KeyCommand{A::MarkPoint, 1}},
        {chars("2"), KeyCommand{A::MarkPoint, 2}},
        {chars("t"), KeyCommand{A::ToggleBG}},
        {chars("9"), KeyCommand{A::BumpAlpha, -0.05}},
        {chars("0"), KeyCommand{A::BumpAlpha, 0.05}},
        {chars("+", kShift), KeyCommand{A::BumpFont, 2}},
        {chars("="), KeyCommand{A::BumpFont, 2}},
        {chars("-"), KeyCommand{A::BumpFont, -2}},
        {chars("o"), KeyCommand{A::OpenFileDialog}},
        {chars("o", kCmd), KeyCommand{A::OpenFileDialog}},
        {chars("a"), KeyCommand{A::ReenableAutoPick}},
        {chars("s"), KeyCommand{A::SyncToAudio}},
        {chars("q"), KeyCommand{A::Quit}},
        {chars("q", kCmd | kOpt | kCtrl), KeyCommand{A::Quit}},
        {chars("fx"), KeyCommand{A::CycleFPS}}, // only the first character counts
        // keys without a command
        // the second track: Shift with the comma, full stop and O keys
        {chars("<", kShift), KeyCommand{A::BumpSecondOffset, -0.1}},
        {chars(">", kShift), KeyCommand{A::BumpSecondOffset, 0.1}},
        {chars("O", kShift), KeyCommand{A::OpenSecondFileDialog}},
        {chars("T", kShift), std::nullopt},
        {chars("Q", kShift), std::nullopt},
        {chars("F"), std::nullopt},
        {chars("x"), std::nullopt},
        {chars(" "), std::nullopt},
        {chars("\u00e9"), std::nullopt},
        {chars("\u2212"), std::nullopt}, // a minus sign that is not "-"
        {chars(""), std::nullopt},
        {code(keycode::Unknown), std::nullopt},
        {code(36), std::nullopt}, // Return, without characters
    };
    for (const auto& k : cases) {
        const auto got = keyCommand(k.event);
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the message
        // identifies the failing row by its event.
        EXPECT_EQ(got, k.command) << "code " << k.event.keyCode << " flags "
                                  << k.event.modifierFlags << " chars "
                                  << k.event.charactersIgnoringModifiers.value_or("(none)");
    }
}

class KeysTest : public ::testing::Test {
protected:
    // No path is given here; the auto-pick test builds its own controller with one.
    KeysTest() : c(tp.platform(), std::nullopt) {}
    std::string hint() const { return c.statusLabel->text(); }
    // Must stay declared before the controller: members are built in this order and destroyed in
    // reverse, so the platform exists for as long as the controller using it.
    TestPlatform tp;
    Controller c;
};

TEST_F(KeysTest, ArrowsNudgeOrLeaveTheTimingAlone) {
    EXPECT_TRUE(c.handleKey(code(keycode::LeftArrow, kShift)));
    // The key was handled, yet the offset is still zero, because Shift made it a resize.
    EXPECT_EQ(c.offset, 0.0);
    EXPECT_TRUE(c.handleKey(code(keycode::LeftArrow)));
    EXPECT_EQ(c.offset, -0.5);
    EXPECT_TRUE(c.handleKey(code(keycode::RightArrow, kCmd)));
    // Command does not change the arrow, so +0.5 cancels the earlier -0.5.
    EXPECT_EQ(c.offset, 0.0);
    EXPECT_TRUE(c.handleKey(code(keycode::UpArrow)));
    EXPECT_EQ(c.scale, 1.0005);
    EXPECT_EQ(hint(), "Rate 1.0005");
}

TEST_F(KeysTest, CharacterCommandsReachTheController) {
    EXPECT_TRUE(c.handleKey(chars("+", kShift)));
    // One step is 2 points, so the size began at 28, and "-" returns it there.
    EXPECT_EQ(c.fontSize, 30);
    EXPECT_TRUE(c.handleKey(chars("-")));
    EXPECT_EQ(c.fontSize, 28);
    EXPECT_TRUE(c.handleKey(chars("t")));
    EXPECT_EQ(c.bgMode, 1);
    EXPECT_TRUE(c.handleKey(chars("9")));
    // One step down is 0.05, so 87% means the opacity started near 92%.
    EXPECT_EQ(hint(), "Opacity 87%");
    EXPECT_TRUE(c.handleKey(chars("f")));
    EXPECT_EQ(c.scaleIdx, 1);
    EXPECT_TRUE(c.handleKey(chars(".")));
    EXPECT_EQ(c.offset, 0.1);
    EXPECT_TRUE(c.handleKey(chars("1")));
    // The key still counts as handled though the command could not be carried out: true means the
    // key has a command, not that it succeeded.
    EXPECT_EQ(hint(), "Not connected to the TV app \u2014 cannot calibrate");
}

TEST_F(KeysTest, EveryShortcutTheMenuShowsWorksOnTheStrip) {
    // Ctrl (Command) with the menu's key runs the menu item; the same key
    // alone keeps its own command.
    EXPECT_TRUE(c.handleKey(chars(",", kCmd)));
    EXPECT_TRUE(c.prefsWindow);
    // Without Command the comma would have moved the offset to -0.1, as the next press does.
    EXPECT_EQ(c.offset, 0.0);
    EXPECT_TRUE(c.handleKey(chars(",")));
    EXPECT_NEAR(c.offset, -0.1, 1e-12);
    EXPECT_TRUE(c.handleKey(chars("t", kCmd)));
    EXPECT_EQ(c.bgMode, 1);
    EXPECT_TRUE(c.handleKey(chars("+", kCmd | kShift)));
    EXPECT_EQ(c.fontSize, 30);
    EXPECT_TRUE(c.handleKey(chars("-", kCmd)));
    EXPECT_EQ(c.fontSize, 28);
    // Set by hand so that the clearing by the shortcut can be seen.
    c.lastTrack = "S01E01";
    EXPECT_TRUE(c.handleKey(chars("a", kCmd)));
    EXPECT_FALSE(c.lastTrack);
    // With no answer prepared, the two opens are judged by the requests recorded, one for each
    // track.
    tp.fileChooser.answer.reset();
    EXPECT_TRUE(c.handleKey(chars("o", kCmd)));
    EXPECT_TRUE(c.handleKey(chars("O", kCmd | kShift)));
    EXPECT_EQ(tp.fileChooser.requests.size(), 2u);
    EXPECT_TRUE(c.handleKey(chars("q", kCmd)));
    EXPECT_EQ(tp.app.terminations, 1);
}

// A false result is what tells the caller to pass the key on, so these keys must neither be
// claimed nor leave a trace.
TEST_F(KeysTest, UnhandledKeysArePassedOnAndChangeNothing) {
    for (const KeyEvent& e : {chars("x", kShift), chars("T", kShift), chars("Q", kShift), chars(""),
                              code(keycode::Unknown), code(48)}) {
        EXPECT_FALSE(c.handleKey(e));
    }
    EXPECT_EQ(tp.app.terminations, 0);
    EXPECT_EQ(c.bgMode, 0);
    EXPECT_NE(hint().find("Auto-syncing"), std::string::npos); // the start hint is untouched
}

TEST_F(KeysTest, ReenablingAutoPickForgetsTheTrack) {
    // A second controller on the fixture's platform; the fixture's own one stays alive beside it.
    Controller launched(tp.platform(), std::string("/nowhere/x.srt"));
    launched.lastTrack = "S01E01";
    EXPECT_TRUE(launched.handleKey(chars("a")));
    EXPECT_TRUE(launched.autoPick);
    EXPECT_FALSE(launched.lastTrack);
    EXPECT_EQ(launched.statusLabel->text(), "Episode auto-pick re-enabled");
    // The hint lasts 3 seconds, measured on the fake clock, which this test does not advance.
    EXPECT_DOUBLE_EQ(launched.hintUntil, tp.clock.now + 3.0);
}

TEST_F(KeysTest, EscapeAndQQuit) {
    for (const KeyEvent& e : {code(keycode::Escape, kShift | kCmd), chars("q")}) {
        // Set again in each round, since the first quit has already cleared it.
        c.lastShownT = 1.0;
        EXPECT_TRUE(c.handleKey(e));
        EXPECT_FALSE(c.lastShownT); // the sidecar was saved
    }
    // Both rounds use the same controller and the fake termination returns, so the counts add up
    // to one for each key.
    EXPECT_EQ(tp.source->cancels, 2);
    EXPECT_EQ(tp.app.terminations, 2);
}

TEST_F(KeysTest, ThePanelForwardsKeysWhileTheControllerLives) {
    auto& window = tp.panel();
    EXPECT_TRUE(window.keyDown(chars(",")));
    EXPECT_DOUBLE_EQ(c.offset, -0.1);
    // The panel hands back the controller's answer, so a key without a command is reported as
    // unhandled here too.
    EXPECT_FALSE(window.keyDown(chars("x")));
}

} // namespace
} // namespace caplumina
