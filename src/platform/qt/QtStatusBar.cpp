#include "platform/qt/QtStatusBar.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace caplumina {

namespace {

QColor toQColor(const Color& c) {
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
}

QString shortcutText(const std::string& key) {
    // The platform's default modifier: Qt reads "Ctrl" as Command on macOS.
    // An upper-case letter adds Shift, as a menu's key equivalent means it.
    const bool shifted = key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z';
    return QStringLiteral("Ctrl+") + (shifted ? QStringLiteral("Shift+") : QString()) +
           QString::fromStdString(key).toUpper();
}

/// Runs the item whose key equivalent is pressed while its menu is open:
/// a popup menu does not take part in Qt's shortcuts, so the shortcut that
/// it shows beside the item would do nothing there.
class MenuShortcuts final : public QObject {
public:
    explicit MenuShortcuts(QMenu& menu) : QObject(&menu), menu_(menu) {
        menu.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & Qt::ControlModifier))
            return false;
        // "Ctrl++" is typed with Shift on most layouts: both forms count.
        const QKeySequence typed(key->keyCombination());
        const QKeySequence unshifted(
            QKeyCombination(key->modifiers() & ~Qt::ShiftModifier, Qt::Key(key->key())));
        for (QAction* a : menu_.actions()) {
            if (a->shortcut().isEmpty() || !a->isEnabled() || a->menu())
                continue;
            if (a->shortcut() == typed ||
                (a->shortcut() == unshifted && !QChar(key->key()).isLetter())) {
                // Closed first, as a click on the item closes it.
                for (QWidget* w = &menu_; auto* m = qobject_cast<QMenu*>(w); w = m->parentWidget())
                    m->hide();
                a->trigger();
                return true;
            }
        }
        return false;
    }

private:
    QMenu& menu_;
};

void addItems(QMenu& menu, const std::vector<MenuItem>& items) {
    new MenuShortcuts(menu); // owned by the menu
    for (const MenuItem& item : items) {
        if (item.separator) {
            menu.addSeparator();
            continue;
        }
        const QString title = QString::fromStdString(item.title);
        if (!item.submenu.empty()) {
            QMenu* sub = menu.addMenu(title);
            sub->setEnabled(item.enabled);
            addItems(*sub, item.submenu);
            continue;
        }
        QAction* a = menu.addAction(title);
        a->setEnabled(item.enabled);
        if (item.checked) {
            a->setCheckable(true);
            a->setChecked(*item.checked);
        }
        if (!item.keyEquivalent.empty()) {
            a->setShortcut(QKeySequence(shortcutText(item.keyEquivalent)));
            // Shown as the key equivalent; MenuShortcuts runs it while the
            // menu is open, the strip's key handling while the strip has the keyboard.
            a->setShortcutContext(Qt::WidgetShortcut);
        }
        if (item.action)
            QObject::connect(a, &QAction::triggered, a, [f = item.action] { f(); });
    }
}

} // namespace

QImage renderDrawnIcon(const DrawnIcon& icon, double scale) {
    const int w = int(std::lround(icon.size.width * scale));
    const int h = int(std::lround(icon.size.height * scale));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    for (const IconShape& s : icon.shapes) {
        // Shapes are given with the origin at the bottom left.
        const QRectF r(s.rect.x, icon.size.height - s.rect.y - s.rect.height, s.rect.width,
                       s.rect.height);
        QPainterPath path;
        path.addRoundedRect(r, s.cornerRadius, s.cornerRadius);
        if (s.fill)
            p.fillPath(path, toQColor(*s.fill));
        if (s.stroke) {
            QPen pen(toQColor(*s.stroke));
            pen.setWidthF(s.lineWidth);
            p.strokePath(path, pen);
        }
    }
    p.end();
    image.setDevicePixelRatio(scale);
    return image;
}

QIcon drawnIcon(const DrawnIcon& icon) {
    QIcon result;
    // 1× and 2× for menu bars; larger ones for alerts and window icons.
    // QIcon chooses among its pixmaps by pixel size and applies the screen's
    // ratio itself, so they are added at ratio 1.
    for (double scale : {1.0, 2.0, 4.0, 8.0}) {
        QImage image = renderDrawnIcon(icon, scale);
        image.setDevicePixelRatio(1);
        result.addPixmap(QPixmap::fromImage(image));
    }
    if (icon.isTemplate)
        result.setIsMask(true);
    return result;
}

std::unique_ptr<QMenu> buildQMenu(const Menu& menu) {
    auto m = std::make_unique<QMenu>();
    addItems(*m, menu.items);
    return m;
}

QtStatusItem::QtStatusItem(TrayProbe trayAvailable, int watchIntervalMs)
    : trayAvailable_(std::move(trayAvailable)) {
    // Asking is one round trip to the display server, made only while no
    // tray has been seen; once shown, the tray icon follows the tray itself.
    trayWatch_.setInterval(watchIntervalMs);
    connect(&trayWatch_, &QTimer::timeout, this, [this] { showWhenTrayIsThere(); });
    // A primary click opens the menu too, as a menu-bar item does.
    connect(&tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    popUpMenu();
            });
}

QtStatusItem::~QtStatusItem() {
    tray_.setContextMenu(nullptr);
}

void QtStatusItem::setImage(const DrawnIcon& icon) {
    const QIcon qicon = drawnIcon(icon);
    tray_.setIcon(qicon);
    // The program's windows and alerts carry the same picture.
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(qicon);
    tray_.setToolTip(QStringLiteral("Caplumina"));
    showWhenTrayIsThere();
}

void QtStatusItem::showWhenTrayIsThere() {
    if (trayAvailable_()) {
        trayWatch_.stop();
        tray_.show();
    } else if (!trayWatch_.isActive()) {
        trayWatch_.start();
    }
}

void QtStatusItem::setMenu(const Menu& menu) {
    auto m = buildQMenu(menu);
    tray_.setContextMenu(m.get());
    // The old menu may be the one whose item is being chosen right now (a
    // toggle that gives the menu its new check mark): it goes once control is
    // back in the event loop, never under its own action's feet.
    if (menu_) {
        menu_->hide();
        menu_.release()->deleteLater();
    }
    menu_ = std::move(m);
}

void QtStatusItem::popUpMenu() {
    if (menu_)
        menu_->popup(QCursor::pos());
}

bool QtStatusItem::isShownInMenuBar() const {
    return trayAvailable_();
}

std::unique_ptr<StatusItem> QtStatusBar::createStatusItem(double) {
    // A tray icon sizes itself; the length request has nothing to set.
    return std::make_unique<QtStatusItem>();
}

} // namespace caplumina
