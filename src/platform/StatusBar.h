#pragma once
// The item in the system menu bar (a tray icon on Linux) and its menu. The
// core hands over a finished menu and a finished icon description; the
// platform only shows them and calls back.

#include "platform/Color.h"
#include "platform/Geometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace caplumina {

/// One entry of a menu: an action item, a separator, or an item that opens a submenu.
struct MenuItem {
    std::string title;
    /// A single character carrying the platform's default modifier (Command,
    /// Ctrl elsewhere); empty for none.
    std::string keyEquivalent;
    std::function<void()> action; // empty for separators and submenu items
    bool enabled = true;
    bool separator = false;
    std::vector<MenuItem> submenu; // non-empty: choosing the item opens it
    std::optional<bool> checked;   // a toggle, shown with a check mark while on

    static MenuItem separatorItem() {
        MenuItem m;
        m.separator = true;
        return m;
    }
};

struct Menu {
    std::vector<MenuItem> items;
};

/// A filled and/or stroked rounded rectangle of a drawn icon. Coordinates in
/// points, unflipped (origin at the bottom-left corner of the icon).
struct IconShape {
    Rect rect;
    double cornerRadius = 0;
    std::optional<Color> fill;
    std::optional<Color> stroke;
    double lineWidth = 1;
};

/// An icon drawn from shapes in order, at any scale the display needs.
struct DrawnIcon {
    Size size;
    std::vector<IconShape> shapes;
    /// Template images are recoloured by the menu bar; a non-template keeps its colours.
    bool isTemplate = false;
};

class StatusItem {
public:
    virtual ~StatusItem() = default;
    virtual void setImage(const DrawnIcon& icon) = 0;
    /// Replaces the item's menu; the platform keeps its own copy.
    virtual void setMenu(const Menu& menu) = 0;
    /// Opens the same menu at the pointer, for callers other than the item
    /// itself (a secondary click on the panel).
    virtual void popUpMenu() = 0;
    /// False when the desktop has no menu bar or tray to show the item in.
    virtual bool isShownInMenuBar() const = 0;
};

class StatusBar {
public:
    virtual ~StatusBar() = default;
    /// The length value that lets the item size itself to its content.
    static constexpr double variableLength = -2;
    virtual std::unique_ptr<StatusItem> createStatusItem(double length) = 0;
};

} // namespace caplumina
