#pragma once
// The "Study" submenu of the status menu: replaying and stepping through
// lines, the pause and copy toggles, and the list of lines. Items that need
// what the player cannot do are greyed out, with the reason as a line above.

#include "sync/SteerDecisions.h"

#include <vector>

namespace caplumina {

struct MenuEntry;

/// The study toggles and what the player allows, as the menu shows them.
struct StudyMenuState {
    SteerAvailability offered{true, true, {}};
    bool pauseAtLineEnd = false;
    bool pauseOnSecondTrack = false;
    bool pauseWhileHovering = false;
    bool copyBothTracks = true;
    bool copyEachLine = false;
};

std::vector<MenuEntry> studyMenuEntries(const StudyMenuState& study);

} // namespace caplumina
