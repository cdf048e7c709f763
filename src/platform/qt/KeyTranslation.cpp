#include "platform/qt/KeyTranslation.h"

#include <QChar>
#include <QKeyEvent>
#include <QString>

namespace caplumina {

namespace {

unsigned short virtualKeyCode(int key) {
    switch (key) {
    case Qt::Key_Escape:
        return keycode::Escape;
    case Qt::Key_Left:
        return keycode::LeftArrow;
    case Qt::Key_Right:
        return keycode::RightArrow;
    case Qt::Key_Down:
        return keycode::DownArrow;
    case Qt::Key_Up:
        return keycode::UpArrow;
    default:
        return keycode::Unknown;
    }
}

unsigned long modifierFlags(Qt::KeyboardModifiers m) {
    unsigned long flags = 0;
    if (m & Qt::ShiftModifier)
        flags |= modifier::Shift;
    if (m & Qt::ControlModifier)
        flags |= modifier::Command;
    if (m & Qt::AltModifier)
        flags |= modifier::Option;
    if (m & Qt::MetaModifier)
        flags |= modifier::Control;
    return flags;
}

bool isControlCharacter(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

std::optional<std::string> charactersIgnoringModifiers(const QKeyEvent& event) {
    const int key = event.key();
    const bool shift = event.modifiers() & Qt::ShiftModifier;
    // Qt's key codes below this are the Unicode character of the key; above it
    // are keys without a character (Escape, arrows, Tab, function keys, ...).
    constexpr int kFirstSpecialKey = 0x01000000;
    if (key > 0 && key < kFirstSpecialKey) {
        char32_t c = static_cast<char32_t>(key);
        if (isControlCharacter(c))
            return std::nullopt;
        // Letter keys are reported upper case with or without Shift.
        c = shift ? QChar::toUpper(c) : QChar::toLower(c);
        return QString::fromUcs4(&c, 1).toStdString();
    }
    if (key == 0 || key == Qt::Key_unknown) {
        // Input that Qt could not name (composed characters, some input
        // methods) still carries its text when no command modifier is held.
        const auto cmd = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
        const QString text = event.text();
        if (!(event.modifiers() & cmd) && !text.isEmpty() &&
            !isControlCharacter(text.at(0).unicode()))
            return text.toStdString();
    }
    return std::nullopt;
}

} // namespace

KeyEvent keyEventFromQt(const QKeyEvent& event) {
    KeyEvent e;
    e.keyCode = virtualKeyCode(event.key());
    e.modifierFlags = modifierFlags(event.modifiers());
    e.charactersIgnoringModifiers = charactersIgnoringModifiers(event);
    return e;
}

} // namespace caplumina
