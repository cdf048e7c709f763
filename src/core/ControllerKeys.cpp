#include "core/Controller.h"
#include "core/KeyCommand.h"
#include "ui/StatusMenu.h"

namespace caplumina {

bool Controller::handleKey(const KeyEvent& event) {
    // The menu's shortcuts work on the strip as the menu shows them
    // (Ctrl+, is Preferences, while "," alone nudges the timing).
    if (const auto action = menuShortcutAction(statusMenuEntries(platform_.texts), event)) {
        (this->*action)();
        return true;
    }
    const std::optional<KeyCommand> cmd = keyCommand(event);
    if (!cmd)
        return false; // passed on to the platform's default handling
    // While listening, Escape ends the listening and leaves the program running.
    if (cmd->action == KeyAction::Quit && event.keyCode == keycode::Escape && audioSync) {
        cancelAudioSync();
        return true;
    }
    switch (cmd->action) {
    case KeyAction::Quit:
        quit();
        break;
    case KeyAction::BumpOffset:
        bumpOffset(cmd->x);
        break;
    case KeyAction::Resize:
        resize(cmd->x, cmd->y);
        break;
    case KeyAction::BumpScale:
        bumpScale(cmd->x);
        break;
    case KeyAction::CycleFPS:
        cycleFPS();
        break;
    case KeyAction::MarkPoint:
        markPoint(static_cast<int>(cmd->x));
        break;
    case KeyAction::ToggleBG:
        toggleBG();
        break;
    case KeyAction::BumpAlpha:
        bumpAlpha(cmd->x);
        break;
    case KeyAction::BumpFont:
        bumpFont(cmd->x);
        break;
    case KeyAction::OpenFileDialog:
        openFileDialog();
        break;
    case KeyAction::ReenableAutoPick:
        // lastTrack cleared: the next playing tick offers the current track to auto-pick again.
        autoPick = true;
        lastTrack.reset();
        showHint("Episode auto-pick re-enabled");
        break;
    case KeyAction::OpenSecondFileDialog:
        openSecondFileDialog();
        break;
    case KeyAction::BumpSecondOffset:
        bumpSecondOffset(cmd->x);
        break;
    case KeyAction::SyncToAudio:
        syncToAudio();
        break;
    case KeyAction::Study:
        runStudyKey(static_cast<StudyKey>(cmd->x));
        break;
    }
    return true;
}

} // namespace caplumina
