/*
 * Maps a key press to a command with its amounts; it keeps no state and runs nothing itself. Key
 * codes are tried first, then the character table, and what neither knows goes to studyKey().
 */
#include "core/KeyCommand.h"

#include <string_view>

namespace caplumina {

namespace {

// None here means only that the code is not in this table; keyCommand() then goes on to the
// character.
std::optional<KeyCommand> byKeyCode(unsigned short code, bool shift) {
    switch (code) {
    case keycode::Escape:
        return KeyCommand{KeyAction::Quit};
    case keycode::LeftArrow:
        // A lower offset delays the subtitles: at position 100 and scale 1, -0.5 shows subtitle
        // time 99.5, so a cue starting at 100 appears half a second later.
        return shift ? KeyCommand{KeyAction::Resize, -60, 0}
                     : KeyCommand{KeyAction::BumpOffset, -0.5};
    case keycode::RightArrow:
        return shift ? KeyCommand{KeyAction::Resize, 60, 0}
                     : KeyCommand{KeyAction::BumpOffset, 0.5};
    case keycode::DownArrow:
        // Small because it multiplies the whole position: two hours in, at 7200 s, one step moves
        // the subtitles by 3.6 s.
        return shift ? KeyCommand{KeyAction::Resize, 0, 30}
                     : KeyCommand{KeyAction::BumpScale, -0.0005};
    case keycode::UpArrow:
        return shift ? KeyCommand{KeyAction::Resize, 0, -30}
                     : KeyCommand{KeyAction::BumpScale, 0.0005};
    default:
        return std::nullopt;
    }
}

// The first character of a UTF-8 text: its first code point, whole.
std::string_view firstCharacter(std::string_view s) {
    // Bytes of the form 10xxxxxx continue a code point. For "é" (C3 A9), A9 & C0 is 80, so n
    // becomes 2 and the caller turns the key away instead of matching half a character.
    std::size_t n = 1;
    while (n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        ++n;
    return s.substr(0, n);
}

} // namespace

std::optional<KeyCommand> keyCommand(const KeyEvent& event) {
    const bool shift = (event.modifierFlags & modifier::Shift) != 0;
    if (auto byCode = byKeyCode(event.keyCode, shift))
        return byCode;

    if (!event.charactersIgnoringModifiers || event.charactersIgnoringModifiers->empty())
        return std::nullopt;
    const std::string_view c = firstCharacter(*event.charactersIgnoringModifiers);
    if (c.size() != 1)
        return std::nullopt; // every character of the table is ASCII
    // Shift counts here through the character it produces, not through the flag, so 'o' and 'O'
    // are separate entries.
    switch (c[0]) {
    case ',':
        return KeyCommand{KeyAction::BumpOffset, -0.1};
    case '.':
        return KeyCommand{KeyAction::BumpOffset, 0.1};
    case 'f':
        return KeyCommand{KeyAction::CycleFPS};
    case '1':
        return KeyCommand{KeyAction::MarkPoint, 1};
    case '2':
        return KeyCommand{KeyAction::MarkPoint, 2};
    case 't':
        return KeyCommand{KeyAction::ToggleBG};
    case '9':
        return KeyCommand{KeyAction::BumpAlpha, -0.05};
    case '0':
        return KeyCommand{KeyAction::BumpAlpha, 0.05};
    // Both characters enlarge the font, so on layouts where they share a key it works with or
    // without Shift.
    case '+':
    case '=':
        return KeyCommand{KeyAction::BumpFont, 2};
    case '-':
        return KeyCommand{KeyAction::BumpFont, -2};
    case 'o':
        return KeyCommand{KeyAction::OpenFileDialog};
    case 'O': // Shift+O
        return KeyCommand{KeyAction::OpenSecondFileDialog};
    case '<': // Shift+,
        return KeyCommand{KeyAction::BumpSecondOffset, -0.1};
    case '>': // Shift+.
        return KeyCommand{KeyAction::BumpSecondOffset, 0.1};
    case 'a':
        return KeyCommand{KeyAction::ReenableAutoPick};
    case 'q':
        return KeyCommand{KeyAction::Quit};
    case 's':
        return KeyCommand{KeyAction::SyncToAudio};
    default:
        // Asked last, so a character added to the cases above hides a study command on the same
        // one. The enum value travels in `x` as a double, which holds such small integers exactly.
        if (const auto study = studyKey(c[0]))
            return KeyCommand{KeyAction::Study, static_cast<double>(*study)};
        return std::nullopt;
    }
}

} // namespace caplumina
