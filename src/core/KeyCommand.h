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
    Study, // the study command `x` (a StudyKey)
};

/// The study commands on the strip's keys (see studyKey()).
enum class StudyKey { Replay, Previous, Next, PauseAtLineEnd, Copy, CopyEachLine, ListOfLines };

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

/// The study command of a character: "r" replay the line, "p" the previous
/// line, "n" the next, "e" pause at each line's end, "c" (Ctrl+C too) copy
/// the line, "C" copy each new line, "l" the list of lines.
std::optional<StudyKey> studyKey(char c);

} // namespace caplumina
