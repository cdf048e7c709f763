#include "platform/qt/QtScreens.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QWidget>

namespace caplumina {

namespace {
/// The bottom edge of the primary screen in Qt's coordinates: y 0 of ours.
double primaryBottom() {
    const QScreen* s = QGuiApplication::primaryScreen();
    if (!s)
        return 0;
    const QRect g = s->geometry();
    return g.y() + g.height();
}
} // namespace

Rect fromQtGlobal(const QRectF& r) {
    return {r.x(), primaryBottom() - (r.y() + r.height()), r.width(), r.height()};
}

QRectF toQtGlobal(const Rect& r) {
    return QRectF(r.x, primaryBottom() - (r.y + r.height), r.width, r.height);
}

std::optional<Rect> QtScreens::mainScreenFrame() const {
    // The screen of the focused window, else the one under the pointer.
    const QScreen* s = nullptr;
    if (const QWidget* w = QApplication::activeWindow())
        s = w->screen();
    if (!s)
        s = QGuiApplication::screenAt(QCursor::pos());
    if (!s)
        s = QGuiApplication::primaryScreen();
    if (!s)
        return std::nullopt;
    return fromQtGlobal(QRectF(s->geometry()));
}

std::vector<Rect> QtScreens::screenFrames() const {
    std::vector<Rect> out;
    for (const QScreen* s : QGuiApplication::screens())
        out.push_back(fromQtGlobal(QRectF(s->geometry())));
    return out;
}

} // namespace caplumina
