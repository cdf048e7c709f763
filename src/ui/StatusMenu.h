#pragma once
// The menu-bar item's fixed menu and its drawn icon. The menu is described
// once as a table of entries naming controller actions, then turned into the
// platform's menu with callbacks that hold the controller weakly.

#include "core/WeakRef.h"
#include "platform/KeyEvent.h"
#include "platform/StatusBar.h"
#include "ui/StudyMenu.h"

#include <optional>
#include <string>
#include <vector>

namespace caplumina {

class Controller;
struct PlatformTexts;

/// One row of the menu table: a title, its key equivalent and the
/// controller action it sends; or a separator; or a submenu.
struct MenuEntry {
    std::string title;
    std::string keyEquivalent;
    void (Controller::*action)() = nullptr;
    bool separator = false;
    std::vector<MenuEntry> submenu;
    bool enabled = true;
    std::optional<bool> checked = std::nullopt; // a toggle: whether it is on
};

/// The status menu, top to bottom, with the "Subtitle Timing" and "Study"
/// submenus; the item that helps the following along is titled for the
/// platform, and the study items show `study`.
std::vector<MenuEntry> statusMenuEntries(const PlatformTexts& texts,
                                         const StudyMenuState& study = {});

/// The action of the entry whose key equivalent `event` presses (with the
/// platform's default modifier, Command, as the menu shows it: Ctrl on
/// Linux), in the menu or its submenus; none for any other key.
void (Controller::*menuShortcutAction(const std::vector<MenuEntry>& entries,
                                      const KeyEvent& event))();

/// The platform menu of `entries`: each action calls the controller while it exists.
Menu makeMenu(const std::vector<MenuEntry>& entries, WeakRef<Controller> target);

/// The 18 × 18 point status icon: a white rounded square with two black bars.
DrawnIcon statusIcon();

} // namespace caplumina
