#pragma once
// A key press in the platform's terms: virtual key code, modifier flags and the
// characters with modifiers ignored (Shift still applied).

#include <optional>
#include <string>

namespace caplumina {

namespace keycode {
inline constexpr unsigned short Escape = 53;
inline constexpr unsigned short LeftArrow = 123;
inline constexpr unsigned short RightArrow = 124;
inline constexpr unsigned short DownArrow = 125;
inline constexpr unsigned short UpArrow = 126;
inline constexpr unsigned short Unknown = 0xFFFF; // no virtual key code of interest
} // namespace keycode

namespace modifier {
inline constexpr unsigned long Shift = 1UL << 17;   // 0x20000
inline constexpr unsigned long Control = 1UL << 18; // 0x40000
inline constexpr unsigned long Option = 1UL << 19;  // 0x80000
inline constexpr unsigned long Command = 1UL << 20; // 0x100000
} // namespace modifier

struct KeyEvent {
    unsigned short keyCode = keycode::Unknown;
    unsigned long modifierFlags = 0;
    std::optional<std::string> charactersIgnoringModifiers; // UTF-8; none when the key has no text
};

} // namespace caplumina
