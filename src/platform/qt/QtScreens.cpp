/*
 * Reports screen rectangles in a coordinate system whose y axis points up, and tells one handler
 * when screens change. Each query asks Qt afresh and converts through fromQtGlobal, so no frame is
 * cached here. Change signals arrive queued and hang on context_, which has to exist before watch
 * is called.
 */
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
    // y plus height, because QRect::bottom() is one less: 1079 for a screen 1080 high at y 0.
    return g.y() + g.height();
}
} // namespace

Rect fromQtGlobal(const QRectF& r) {
    // With a primary screen 1080 high at y 0, a rectangle at Qt y 100 and 200 high gets y 1080 -
    // 300 = 780. toQtGlobal uses the same formula, so 780 goes back to 1080 - 980 = 100.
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

// The available geometry leaves out space the desktop reserves, such as panels and docks.
std::vector<Rect> QtScreens::visibleFrames() const {
    std::vector<Rect> out;
    for (const QScreen* s : QGuiApplication::screens())
        out.push_back(fromQtGlobal(QRectF(s->availableGeometry())));
    return out;
}

void QtScreens::setScreensChangedHandler(std::function<void()> handler) {
    changed_ = std::move(handler);
    // Replacing the old context deletes it and drops its connections, so setting a second handler
    // does not cause double calls.
    context_ = std::make_unique<QObject>();
    // Queued: a screen being removed is still listed while its signal runs.
    QObject::connect(
        qApp, &QGuiApplication::screenAdded, context_.get(),
        [this](QScreen* s) {
            watch(s);
            notifyChanged();
        },
        Qt::QueuedConnection);
    QObject::connect(
        qApp, &QGuiApplication::screenRemoved, context_.get(), [this] { notifyChanged(); },
        Qt::QueuedConnection);
    // screenAdded speaks only of later screens; those already there need their watch now.
    for (QScreen* s : QGuiApplication::screens())
        watch(s);
}

void QtScreens::watch(QScreen* screen) {
    QObject::connect(
        screen, &QScreen::availableGeometryChanged, context_.get(), [this] { notifyChanged(); },
        Qt::QueuedConnection);
}

void QtScreens::notifyChanged() {
    // An empty handler is allowed and turns notifications off.
    if (changed_)
        changed_();
}

} // namespace caplumina
