// Qt key events in the platform's terms, from synthetic QKeyEvents.

#include "platform/qt/KeyTranslation.h"

#include "core/KeyCommand.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>
#include <memory>

namespace caplumina {
namespace {

// Key events name their input device; with an application object it owns the
// device and releases it at the end, so the leak checker sees nothing left.
class GuiApp final : public ::testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QGuiApplication>(argc_, argv_); }
    // Releasing the application here ends it while the test program is still running, not during
    // the destruction of static objects.
    void TearDown() override { app_.reset(); }

private:
    // Qt keeps using the argument count and array for as long as the application object lives, so
    // they are members and not locals of SetUp. They are declared before the application, hence
    // destroyed after it. The name is a writable array because argv takes pointers to non-const
    // characters.
    int argc_ = 1;
    char name_[32] = "core_key_translation_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};
// Initialising this at namespace scope registers the environment before the tests are run.
// GoogleTest takes ownership of the object, so nothing here may delete it.
const auto* const kGuiApp = ::testing::AddGlobalTestEnvironment(new GuiApp);

QKeyEvent press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    return QKeyEvent(QEvent::KeyPress, key, mods, text);
}

TEST(KeyTranslation, KeyCodesOfEscapeAndTheArrows) {
    struct Case {
        int key;
        unsigned short code;
    } cases[] = {{Qt::Key_Escape, keycode::Escape},    {Qt::Key_Left, keycode::LeftArrow},
                 {Qt::Key_Right, keycode::RightArrow}, {Qt::Key_Down, keycode::DownArrow},
                 {Qt::Key_Up, keycode::UpArrow},       {Qt::Key_Return, keycode::Unknown},
                 {Qt::Key_A, keycode::Unknown},        {Qt::Key_F1, keycode::Unknown}};
    for (const auto& k : cases) {
        const KeyEvent e = keyEventFromQt(press(k.key));
        EXPECT_EQ(e.keyCode, k.code) << k.key;
        // A letter key yields its character even when the event carries no text, as the rows for O
        // with Alt show in the character test, so A is left out of this check.
        if (k.key != Qt::Key_A) {
            EXPECT_FALSE(e.charactersIgnoringModifiers) << k.key; // keys that type nothing
        }
    }
}

// Qt's Control becomes Command and its Meta becomes Control, so the two names must not be matched
// by their wording. The keypad flag is dropped. Shift is given once as a literal and once by name
// in the combined row, which pins the value of the named constant too.
TEST(KeyTranslation, ModifierFlags) {
    struct Case {
        Qt::KeyboardModifiers mods;
        unsigned long flags;
    } cases[] = {
        {Qt::NoModifier, 0},
        {Qt::ShiftModifier, 0x20000},
        {Qt::ControlModifier, modifier::Command},
        {Qt::AltModifier, modifier::Option},
        {Qt::MetaModifier, modifier::Control},
        {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier,
         modifier::Shift | modifier::Command | modifier::Option | modifier::Control},
        {Qt::KeypadModifier, 0},
    };
    for (const auto& k : cases)
        EXPECT_EQ(keyEventFromQt(press(Qt::Key_Left, k.mods)).modifierFlags, k.flags);
}

// The rows show why the text of the event cannot simply be copied. With Control held it is a
// control character or empty, so the character comes from the key: O gives "o", and "Q" when Shift
// is held as well. Keys such as Escape and Tab carry text but type nothing printable, so they give
// no character. A key Qt does not know has just its text to go by, and with Control held even that
// is not used.
TEST(KeyTranslation, CharactersWithOnlyShiftApplied) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        QString text; // what Qt's text() would say
        std::optional<std::string> chars;
    } cases[] = {
        {Qt::Key_T, Qt::NoModifier, "t", "t"},
        {Qt::Key_T, Qt::ShiftModifier, "T", "T"},
        {Qt::Key_O, Qt::ControlModifier, "\x0f", "o"}, // text() is a control character
        {Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier, "\x11", "Q"},
        {Qt::Key_O, Qt::AltModifier, "", "o"},
        {Qt::Key_O, Qt::MetaModifier, "", "o"},
        {Qt::Key_Equal, Qt::NoModifier, "=", "="},
        {Qt::Key_Plus, Qt::ShiftModifier, "+", "+"}, // Shift with "="
        {Qt::Key_Less, Qt::ShiftModifier, "<", "<"}, // Shift with ","
        {Qt::Key_Comma, Qt::ControlModifier, "", ","},
        {Qt::Key_Minus, Qt::NoModifier, "-", "-"},
        {Qt::Key_1, Qt::ControlModifier, "", "1"},
        {Qt::Key_Plus, Qt::KeypadModifier, "+", "+"},
        {Qt::Key_Space, Qt::NoModifier, " ", " "},
        {0x0416, Qt::NoModifier, QString(QChar(0x0436)), "\u0436"}, // Cyrillic zhe, lower case
        {0x0416, Qt::ShiftModifier, QString(QChar(0x0416)), "\u0416"},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", std::nullopt},
        {Qt::Key_Tab, Qt::NoModifier, "\t", std::nullopt},
        {Qt::Key_Shift, Qt::ShiftModifier, "", std::nullopt},
        {Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x00e9)), "\u00e9"}, // only its text
        {Qt::Key_unknown, Qt::ControlModifier, "x", std::nullopt},
        {0, Qt::NoModifier, "", std::nullopt},
    };
    for (const auto& k : cases) {
        const KeyEvent e = keyEventFromQt(press(k.key, k.mods, k.text));
        EXPECT_EQ(e.charactersIgnoringModifiers, k.chars) << "key " << k.key;
    }
}

TEST(KeyTranslation, EndToEndWithTheKeyTable) {
    // Ctrl+o opens the file dialog like "o"; Shift+Left resizes; Shift+t is not a command.
    EXPECT_EQ(keyCommand(keyEventFromQt(press(Qt::Key_O, Qt::ControlModifier, "\x0f")))->action,
              KeyAction::OpenFileDialog);
    // This event has no characters at all, so the command is found by key code, with Shift turning
    // the timing step into a resize.
    EXPECT_EQ(keyCommand(keyEventFromQt(press(Qt::Key_Left, Qt::ShiftModifier)))->action,
              KeyAction::Resize);
    // Typing a plus may need Shift, so the table has to accept "+" with the Shift flag set.
    EXPECT_EQ(keyCommand(keyEventFromQt(press(Qt::Key_Plus, Qt::ShiftModifier, "+")))->action,
              KeyAction::BumpFont);
    // Shift makes this an upper-case "T", and the table tells case apart, so the background is not
    // toggled.
    EXPECT_FALSE(keyCommand(keyEventFromQt(press(Qt::Key_T, Qt::ShiftModifier, "T"))));
}

} // namespace
} // namespace caplumina
