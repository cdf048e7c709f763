#pragma once
// The keyboard table: which command a key press on the panel runs.

#include "platform/KeyEvent.h"

#include <optional>

namespace caplumina {

enum class KeyAction {
    Quit,
    BumpOffset, // by `x` seconds
    Resize,     // by `x`, `y` points
    BumpScale,  // by `x`
    CycleFPS,
    MarkPoint, // mark number `x`
    ToggleBG,
    BumpAlpha, // by `x`
    BumpFont,  // by `x` points
    OpenFileDialog,
    ReenableAutoPick,
    OpenSecondFileDialog,
    BumpSecondOffset, // by `x` seconds
    SyncToAudio,
};

struct KeyCommand {
    KeyAction action;
    double x = 0;
    double y = 0;
    bool operator==(const KeyCommand&) const = default;
};

/// The command for a key press, or none when the key means nothing here.
/// Escape and the arrows are recognised by key code (Shift turns the arrows
/// into panel resizing); everything else by the first character of the text
/// with modifiers ignored, so Command, Option and Control never matter.
std::optional<KeyCommand> keyCommand(const KeyEvent& event);

} // namespace caplumina
