#pragma once
// The menu-bar item on Qt: a system-tray icon with the drawn icon and a
// QMenu built from the core's menu. Where the desktop has no tray the item
// stays hidden and its menu still opens on request (from the panel); a tray
// that comes later (a panel restarting, a session still starting) is watched
// for and used.

#include "platform/StatusBar.h"

#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <memory>

namespace caplumina {

/// Draws `icon` at `scale` pixels per point (1 and 2 for HiDPI), with
/// the image's device pixel ratio set to the scale.
QImage renderDrawnIcon(const DrawnIcon& icon, double scale);
/// The icon with its 1×, 2× (HiDPI) and larger pixmaps.
QIcon drawnIcon(const DrawnIcon& icon);
/// A QMenu of `menu`: titles, Ctrl+key shortcut texts, separators, submenus, actions.
std::unique_ptr<QMenu> buildQMenu(const Menu& menu);

class QtStatusItem final : public QObject, public StatusItem {
    Q_OBJECT
public:
    /// Tells whether the desktop shows a tray now.
    using TrayProbe = std::function<bool()>;
    /// Watches for a tray every `watchIntervalMs` while there is none.
    explicit QtStatusItem(TrayProbe trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable,
                          int watchIntervalMs = 2000);
    ~QtStatusItem() override;

    void setImage(const DrawnIcon& icon) override;
    void setMenu(const Menu& menu) override;
    void popUpMenu() override;
    bool isShownInMenuBar() const override;

    QMenu* menu() const { return menu_.get(); }
    QSystemTrayIcon& trayIcon() { return tray_; }
    /// Whether the item still waits for a tray to appear.
    bool watchingForTray() const { return trayWatch_.isActive(); }

private:
    void showWhenTrayIsThere();

    TrayProbe trayAvailable_;
    QTimer trayWatch_;
    QSystemTrayIcon tray_;
    std::unique_ptr<QMenu> menu_;
};

class QtStatusBar final : public StatusBar {
public:
    std::unique_ptr<StatusItem> createStatusItem(double length) override;
};

} // namespace caplumina
