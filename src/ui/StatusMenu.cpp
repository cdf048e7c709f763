/*
 * Describes the status menu as a table of MenuEntry rows and derives two things from such a table:
 * the platform menu and the lookup of keyboard shortcuts. statusMenuEntries builds the rows and
 * takes the Study submenu from studyMenuEntries; makeMenu and menuShortcutAction then walk the
 * rows and their submenus recursively. Rows name actions as pointers to Controller members, so the
 * table holds no controller, and one is needed only when an action is called. The status icon is
 * drawn separately, from plain shapes.
 */
#include "ui/StatusMenu.h"

#include "core/Controller.h"
#include "ui/PlatformTexts.h"

namespace caplumina {

namespace {
// Covers plain rows with a fixed title; the fields not listed keep their defaults, enabled and
// without a check mark.
MenuEntry item(const char* title, const char* key, void (Controller::*action)()) {
    return MenuEntry{title, key, action, false, {}};
}
MenuEntry separator() {
    return MenuEntry{"", "", nullptr, true, {}};
}
} // namespace

// Shortcuts are matched by exact text, so "o" opens the main subtitle and "O" the second one. The
// keys share one space with those in studyMenuEntries: a key used twice would go to the first row
// in menu order, so check both tables before adding one.
std::vector<MenuEntry> statusMenuEntries(const PlatformTexts& texts, const StudyMenuState& study) {
    return {
        item("Open Subtitle\u2026", "o", &Controller::menuOpen),
        item("Open Second Subtitle\u2026", "O", &Controller::menuOpenSecond),
        item("Remove Second Subtitle", "", &Controller::menuRemoveSecond),
        item("Re-enable Episode Auto-pick", "a", &Controller::menuAutoPick),
        separator(),
        MenuEntry{"Subtitle Timing",
                  "",
                  nullptr,
                  false,
                  {
                      item("\u22120.5 s", "", &Controller::menuOffsetM5),
                      item("\u22120.1 s", "", &Controller::menuOffsetM1),
                      item("+0.1 s", "", &Controller::menuOffsetP1),
                      item("+0.5 s", "", &Controller::menuOffsetP5),
                      item("Sync to Audio", "", &Controller::menuSyncToAudio),
                  }},
        MenuEntry{"Study", "", nullptr, false, studyMenuEntries(study)},
        item("Bigger Text", "+", &Controller::menuFontUp),
        item("Smaller Text", "-", &Controller::menuFontDown),
        item("Toggle Background Style", "t", &Controller::menuToggleBG),
        item("Reset Strip Position", "", &Controller::menuResetPosition),
        separator(),
        item("Preferences\u2026", ",", &Controller::menuPrefs),
        item("Check for Updates\u2026", "", &Controller::menuCheckUpdates),
        MenuEntry{texts.helpItemTitle, "", &Controller::menuGrantPermission, false, {}},
        item("How to Use\u2026", "", &Controller::menuHowTo),
        item("About Caplumina", "", &Controller::menuAbout),
        separator(),
        item("Quit Caplumina", "q", &Controller::menuQuit),
    };
}

// Returns a pointer to a Controller member for the caller to invoke, or null. The search goes
// depth first: Command with "r" matches no row above Study, enters that submenu and returns
// replayLine. Rows without a key, such as separators and submenu titles, are passed over, and the
// recursion ends at an empty submenu.
void (Controller::*menuShortcutAction(const std::vector<MenuEntry>& entries,
                                      const KeyEvent& event))() {
    if (!(event.modifierFlags & modifier::Command) || !event.charactersIgnoringModifiers ||
        event.charactersIgnoringModifiers->empty())
        return nullptr;
    const std::string& typed = *event.charactersIgnoringModifiers;
    for (const MenuEntry& e : entries) {
        if (!e.keyEquivalent.empty() && typed == e.keyEquivalent && e.action)
            return e.action;
        if (auto inner = menuShortcutAction(e.submenu, event))
            return inner;
    }
    return nullptr;
}

Menu makeMenu(const std::vector<MenuEntry>& entries, WeakRef<Controller> target) {
    Menu menu;
    for (const MenuEntry& e : entries) {
        if (e.separator) {
            menu.items.push_back(MenuItem::separatorItem());
            continue;
        }
        MenuItem m;
        m.title = e.title;
        m.keyEquivalent = e.keyEquivalent;
        m.enabled = e.enabled; // only what the player cannot do is greyed out
        m.checked = e.checked;
        if (e.action) {
            // Captures the weak reference and the member pointer by value, so the menu does not
            // depend on `entries` after this function returns. Choosing an item after the
            // controller is gone does nothing.
            m.action = [target, action = e.action] {
                if (Controller* c = target.get())
                    (c->*action)();
            };
        }
        if (!e.submenu.empty())
            m.submenu = makeMenu(e.submenu, target).items;
        menu.items.push_back(std::move(m));
    }
    return menu;
}

DrawnIcon statusIcon() {
    const Color white = Color::white(1, 1);
    const Color black = Color::white(0, 1);
    DrawnIcon icon;
    icon.size = {18, 18};
    icon.isTemplate = false; // keeps its own colours in light and dark menu bars
    // The outline is inset by half a point, so 0.5 + 17 + 0.5 fills the 18-point width. The bars
    // are centred on x = 9 (5.5 + 7 / 2 and 3.5 + 11 / 2), and their radius of 1.3 is half their
    // height, which gives round ends. The white fill is listed before the bars that lie on it.
    icon.shapes = {
        {{0.5, 0.5, 17, 17}, 4.5, white, std::nullopt, 0},
        {{0.5, 0.5, 17, 17}, 4.5, std::nullopt, Color::white(0, 0.18), 0.5},
        {{5.5, 9.6, 7.0, 2.6}, 1.3, black, std::nullopt, 0},
        {{3.5, 5.2, 11.0, 2.6}, 1.3, black, std::nullopt, 0},
    };
    return icon;
}

} // namespace caplumina
