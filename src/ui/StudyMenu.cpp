/*
 * Turns the study state into the rows of the Study submenu, which statusMenuEntries places in the
 * status menu. The rows hold copies of the toggles and of what the player allows, so a later
 * change shows only after the table is built again.
 */
#include "ui/StudyMenu.h"

#include "core/Controller.h"
#include "ui/StatusMenu.h"

namespace caplumina {

namespace {

// `checked` has three states: no value for a plain command, false for a toggle that is off and
// true for one that is on.
MenuEntry entry(const char* title, const char* key, void (Controller::*action)(),
                bool enabled = true, std::optional<bool> checked = std::nullopt) {
    MenuEntry e{title, key, action, false, {}};
    e.enabled = enabled;
    e.checked = checked;
    return e;
}

MenuEntry separator() {
    return MenuEntry{"", "", nullptr, true, {}};
}

} // namespace

// With an empty hint there are 13 rows, separators included; a hint adds one at the top, so
// positions are not fixed.
std::vector<MenuEntry> studyMenuEntries(const StudyMenuState& s) {
    const bool seek = s.offered.seek;
    const bool pause = s.offered.pause;
    std::vector<MenuEntry> entries;
    // The hint has no action and is disabled, so it reads as a line of text.
    if (!s.offered.hint.empty())
        entries.push_back(entry(s.offered.hint.c_str(), "", nullptr, false));
    entries.push_back(entry("Replay Line", "r", &Controller::replayLine, seek));
    entries.push_back(entry("Previous Line", "p", &Controller::previousLine, seek));
    entries.push_back(entry("Next Line", "n", &Controller::nextLine, seek));
    entries.push_back(separator());
    entries.push_back(entry("Pause at Each Line\u2019s End", "e", &Controller::togglePauseAtLineEnd,
                            pause, s.pauseAtLineEnd));
    entries.push_back(entry("Pause at the Second Track\u2019s Line Ends", "",
                            &Controller::togglePauseOnSecondTrack, pause, s.pauseOnSecondTrack));
    entries.push_back(entry("Pause While the Pointer Is over the Text", "",
                            &Controller::togglePauseWhileHovering, pause, s.pauseWhileHovering));
    entries.push_back(separator());
    // The copy rows and the list of lines do not depend on seek or pause, so they stay enabled for
    // any player.
    entries.push_back(entry("Copy Line", "c", &Controller::copyLine));
    entries.push_back(entry("Copy Both Tracks\u2019 Lines", "", &Controller::toggleCopyBothTracks,
                            true, s.copyBothTracks));
    entries.push_back(
        entry("Copy Each New Line", "C", &Controller::toggleCopyEachLine, true, s.copyEachLine));
    entries.push_back(separator());
    entries.push_back(entry("List of Lines\u2026", "l", &Controller::openLinesWindow));
    return entries;
}

} // namespace caplumina
