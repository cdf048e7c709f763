// The study commands' keys: letters no other command of the strip uses.

#include "core/Controller.h"
#include "core/KeyCommand.h"

namespace caplumina {

// Splits a study keystroke into two steps: studyKey() only classifies the character and touches no
// state, and Controller::runStudyKey() passes the result to the method that does the work.
std::optional<StudyKey> studyKey(char c) {
    switch (c) {
    case 'r':
        return StudyKey::Replay;
    case 'p':
        return StudyKey::Previous;
    case 'n':
        return StudyKey::Next;
    case 'e':
        return StudyKey::PauseAtLineEnd;
    case 'c': // Ctrl+C too: the strip ignores Control
        return StudyKey::Copy;
    // Case matters: 'c' asks for one copy, 'C' flips a toggle.
    case 'C':
        return StudyKey::CopyEachLine;
    case 'l':
        return StudyKey::ListOfLines;
    // An upper-case 'R' or 'N' ends here too, as no command.
    default:
        return std::nullopt;
    }
}

void Controller::runStudyKey(StudyKey key) {
    // Without a default, a StudyKey added but not listed here does nothing when run.
    switch (key) {
    case StudyKey::Replay:
        replayLine();
        break;
    case StudyKey::Previous:
        previousLine();
        break;
    case StudyKey::Next:
        nextLine();
        break;
    case StudyKey::PauseAtLineEnd:
        togglePauseAtLineEnd();
        break;
    case StudyKey::Copy:
        copyLine();
        break;
    case StudyKey::CopyEachLine:
        toggleCopyEachLine();
        break;
    case StudyKey::ListOfLines:
        openLinesWindow();
        break;
    }
}

} // namespace caplumina
