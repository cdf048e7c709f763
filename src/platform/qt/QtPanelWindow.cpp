#include "platform/qt/QtPanelWindow.h"

#include "platform/qt/KeyTranslation.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtScreens.h"
#include "platform/qt/QtText.h"
#include "platform/qt/SettingsStore.h"

#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <cstdint>

namespace caplumina {

namespace {

constexpr int kResizeMargin = 6; // pixels along each edge that resize instead of move
constexpr int kKeyboardCheckInterval = 50; // ms between checks that a click gave the keyboard
constexpr int kKeyboardCheckTime = 1500;   // ms after the click that it is checked

QColor toQColor(const Color& c) {
    return QColor::fromRgbF(static_cast<float>(c.r), static_cast<float>(c.g),
                            static_cast<float>(c.b), static_cast<float>(c.a));
}

DragInfo dragInfo(const QMimeData* mime) {
    DragInfo info;
    if (!mime || !mime->hasUrls())
        return info;
    std::vector<std::string> urls;
    for (const QUrl& u : mime->urls())
        urls.push_back((u.isLocalFile() ? u.toLocalFile() : u.path()).toStdString());
    info.urls = std::move(urls);
    return info;
}

// Placing the widget and recognising that placement again in userChangedGeometry both use this
// rounding. If the two differed, the panel would take its own moves for the user's.
QRect roundedGeometry(const Rect& frame) {
    return toQtGlobal(frame).toRect();
}

/// A View over a FrameWidget; the widget belongs to the panel, which may go first.
template <class Base> class WidgetView : public Base {
public:
    explicit WidgetView(FrameWidget* w) : w_(w) {}
    // The pointer turns null when the panel has already deleted the widget, so this delete then
    // does nothing. Otherwise, dropping the View removes its widget from the panel.
    ~WidgetView() override { delete w_.data(); }
    Rect frame() const override { return w_ ? w_->frame() : Rect{}; }
    void setFrame(const Rect& f) override {
        if (w_)
            w_->setFrame(f);
    }
    bool isHidden() const override { return w_ ? w_->isHidden() : true; }
    void setHidden(bool h) override {
        if (w_)
            w_->setVisible(!h);
    }
    double alphaValue() const override { return w_ ? w_->alpha() : 0; }
    void setAlphaValue(double a) override {
        if (w_)
            w_->setAlpha(a);
    }
    void animateAlphaValue(double target, double seconds) override {
        if (w_)
            w_->animateAlpha(target, seconds);
    }
    void setLayerStyle(const LayerStyle& s) override {
        if (w_)
            w_->setLayerStyle(s);
    }
    void setAutoresizesWithParent(bool f) override {
        if (w_)
            w_->setFollowsParent(f);
    }
    void setNeedsDisplay() override {
        if (w_)
            w_->update();
    }
    void setNeedsDisplayInRect(const Rect& r) override {
        // Flips the bottom-left rectangle into Qt's top-left coordinates: in a view 100 high, y 10
        // with height 20 starts 70 from the top. Aligning outwards keeps partly covered pixels in
        // the repaint.
        if (w_)
            w_->update(QRectF(r.x, w_->height() - r.maxY(), r.width, r.height).toAlignedRect());
    }

protected:
    QPointer<FrameWidget> w_;
};

class QtLabel final : public WidgetView<Label> {
public:
    explicit QtLabel(LabelWidget* w) : WidgetView<Label>(w) {}
    // The cast holds because the constructor accepts nothing but a LabelWidget; it yields null
    // once the widget is gone.
    LabelWidget* label() const { return static_cast<LabelWidget*>(w_.data()); }
    std::string text() const override { return label() ? label()->text.toStdString() : ""; }
    void setText(const std::string& t) override {
        // The tick writes the status line 20 times a second, mostly unchanged;
        // only a change is worth a repaint.
        if (auto* l = label()) {
            const QString text = QString::fromStdString(t);
            if (text == l->text)
                return;
            l->text = text;
            l->update();
        }
    }
    void setFont(double size, bool bold) override {
        if (auto* l = label()) {
            l->pointSize = size;
            l->bold = bold;
            l->update();
        }
    }
    void setTextColor(const Color& c) override {
        if (auto* l = label()) {
            l->color = toQColor(c);
            l->update();
        }
    }
    void setCentered(bool c) override {
        if (auto* l = label()) {
            l->centered = c;
            l->update();
        }
    }
    Rect textBounds() const override {
        const LabelWidget* l = label();
        if (!l || l->text.isEmpty())
            return {frame().x, frame().y, 0, 0};
        // Asked on every tick; measured again only when something it depends on changed.
        const Rect f = l->frame();
        // Whatever feeds the measurement has to be part of this comparison, or old bounds would be
        // returned. Colour is left out because it does not change the size.
        if (measured_ && measured_->text == l->text && measured_->frame == f &&
            measured_->pointSize == l->pointSize && measured_->bold == l->bold &&
            measured_->centered == l->centered)
            return measured_->bounds;
        const QFontMetricsF m(l->textFont());
        // Text larger than the label is reported at the label's own size. Centred text 80 by 16 in
        // a frame at (10, 20) sized 200 by 24 gives (70, 24, 80, 16), in the coordinates of the
        // frame.
        const double w = std::min(m.horizontalAdvance(l->text), f.width);
        const double h = std::min(m.height(), f.height);
        const double x = l->centered ? f.x + (f.width - w) / 2 : f.x;
        const Rect bounds{x, f.y + (f.height - h) / 2, w, h};
        measured_ = Measured{l->text, f, l->pointSize, l->bold, l->centered, bounds};
        return bounds;
    }

private:
    struct Measured {
        QString text;
        Rect frame;
        double pointSize;
        bool bold, centered;
        Rect bounds;
    };
    mutable std::optional<Measured> measured_;
};

} // namespace

// ---- FrameWidget

FrameWidget::FrameWidget(QWidget* parent, const Rect& frame) : QWidget(parent), frame_(frame) {
    fade_.setEasingCurve(QEasingCurve::InOutQuad);
    // Steps go to applyAlpha, not setAlpha, which would stop the fade at its first step.
    connect(&fade_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { applyAlpha(v.toDouble()); });
    place();
    // Qt leaves a child hidden when it is added to a parent that is already visible, so it has to
    // be shown explicitly.
    show();
}

void FrameWidget::setFrame(const Rect& frame) {
    frame_ = frame;
    place();
    update();
}

void FrameWidget::setFollowsParent(bool follow) {
    follows_ = follow;
    place();
}

void FrameWidget::place() {
    const QWidget* p = parentWidget();
    if (!p)
        return;
    // The panel's window may show only a part of it (PanelWidget::shownArea()).
    const auto* panel = qobject_cast<const PanelWidget*>(p);
    const QRect area = panel ? panel->shownArea() : p->rect();
    const double ph = area.height();
    if (follows_) {
        frame_ = {0, 0, static_cast<double>(area.width()), ph};
        setGeometry(area);
        return;
    }
    // Bottom-left frames: the distance to the parent's bottom edge stays fixed.
    const QRectF r(frame_.x, ph - (frame_.y + frame_.height), frame_.width, frame_.height);
    setGeometry(r.toRect().translated(area.topLeft()));
}

void FrameWidget::setAlpha(double alpha) {
    fade_.stop(); // a value set directly ends any fade in progress
    applyAlpha(alpha);
}

void FrameWidget::applyAlpha(double alpha) {
    alpha_ = alpha;
    update();
}

void FrameWidget::animateAlpha(double target, double seconds) {
    fade_.stop();
    // Starting from the current value lets a new fade take over from a running one without a jump.
    fade_.setStartValue(alpha_);
    fade_.setEndValue(target);
    // Seconds become whole milliseconds, 0.25 giving 250. Zero or negative times give 1, because
    // Qt rejects a negative duration.
    fade_.setDuration(std::max(1, static_cast<int>(std::lround(seconds * 1000))));
    fade_.start();
}

void FrameWidget::setLayerStyle(const LayerStyle& style) {
    style_ = style;
    update();
}

void FrameWidget::paintEvent(QPaintEvent* event) {
    // A whole view painted anew is news for the panel's shape (a part is
    // only the wordmark's sheen moving within the letters).
    if (event->rect() == rect())
        if (auto* panel = qobject_cast<PanelWidget*>(parentWidget());
            panel && panel->contentChanged)
            panel->contentChanged();
    // Comes after the notice to the panel, so a view that has faded out entirely still gets the
    // shape recomputed without it.
    if (alpha_ <= 0)
        return;
    painted_ = event->rect();
    QPainter p(this);
    p.setOpacity(std::min(alpha_, 1.0));
    p.setRenderHint(QPainter::Antialiasing, true);
    if (style_) {
        // The border lies inside the bounds, as a layer draws it.
        const QRectF r = QRectF(rect());
        QPainterPath bg;
        bg.addRoundedRect(r, style_->cornerRadius, style_->cornerRadius);
        p.fillPath(bg, toQColor(style_->background));
        if (style_->borderWidth > 0 && style_->borderColor.a > 0) {
            // A stroke is centred on its path, so the path moves in by half the width. With a
            // border of 2 and a corner radius of 12, the path is inset by 1 with radius 11, and
            // the stroke's outer edge meets the edge of the background.
            const double inset = style_->borderWidth / 2;
            const double radius = std::max(0.0, style_->cornerRadius - inset);
            QPainterPath border;
            border.addRoundedRect(r.adjusted(inset, inset, -inset, -inset), radius, radius);
            QPen pen(toQColor(style_->borderColor));
            pen.setWidthF(style_->borderWidth);
            p.strokePath(border, pen);
        }
    }
    drawContent(p);
}

void FrameWidget::drawContent(QPainter&) {}

// ---- DelegateWidget

DelegateWidget::DelegateWidget(QWidget* parent, const Rect& frame, ViewDelegate delegate)
    : FrameWidget(parent, frame), delegate_(std::move(delegate)) {
    // Views that do take the pointer have no press handler here; QWidget's default ignores the
    // press, so it passes on to the panel and can still start a drag.
    const bool pointer = delegate_.mouseEntered || delegate_.mouseExited;
    const bool drops = delegate_.draggingEntered || delegate_.performDragOperation;
    // Views that only draw let the pointer through, so hover stays with the
    // backdrop beneath them and presses reach the panel (which moves it).
    setAttribute(Qt::WA_TransparentForMouseEvents, !pointer && !drops);
    setAcceptDrops(drops);
}

void DelegateWidget::drawContent(QPainter& painter) {
    if (!delegate_.draw)
        return;
    // The canvas lives for one paint, while the two caches belong to the widget and carry over to
    // the next.
    QtCanvas canvas(painter, QSizeF(size()), devicePixelRatioF(), &textCache_, &clipCache_);
    // A sheen frame repaints a narrow band: what the canvas composites for
    // the glyph clip stays inside it.
    const double dpr = devicePixelRatioF();
    // The canvas limit is in device pixels and is widened to whole ones: at a ratio of 1.5, a band
    // at x 3 with width 5 covers 4.5 to 12 and becomes 4 to 12.
    const QRect r = paintedRect();
    canvas.limitTo(QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr)
                       .toAlignedRect());
    delegate_.draw(canvas, {0, 0, static_cast<double>(width()), static_cast<double>(height())});
}

void DelegateWidget::enterEvent(QEnterEvent*) {
    if (delegate_.mouseEntered)
        delegate_.mouseEntered();
}

void DelegateWidget::leaveEvent(QEvent*) {
    if (delegate_.mouseExited)
        delegate_.mouseExited();
}

void DelegateWidget::dragEnterEvent(QDragEnterEvent* event) {
    // Zero refuses the drag, and so does a missing draggingEntered handler. Any other value is
    // offered to the source as a copy.
    const int op =
        delegate_.draggingEntered ? delegate_.draggingEntered(dragInfo(event->mimeData())) : 0;
    dragAccepted_ = op != 0;
    if (dragAccepted_) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DelegateWidget::dragMoveEvent(QDragMoveEvent* event) {
    // The answer given on entering holds for the whole drag.
    if (dragAccepted_) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DelegateWidget::dragLeaveEvent(QDragLeaveEvent*) {
    dragAccepted_ = false;
    // Qt's leave event carries no data, so the handler gets an empty DragInfo.
    if (delegate_.draggingExited)
        delegate_.draggingExited(DragInfo{});
}

void DelegateWidget::dropEvent(QDropEvent* event) {
    // No leave event follows a drop, so the flag is cleared here; draggingExited is not called in
    // this case.
    dragAccepted_ = false;
    const bool done = delegate_.performDragOperation &&
                      delegate_.performDragOperation(dragInfo(event->mimeData()));
    if (done) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// ---- LabelWidget

LabelWidget::LabelWidget(QWidget* parent, const Rect& frame) : FrameWidget(parent, frame) {
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

// Used for both drawing and textBounds, so the measured text is the text on screen. The size is
// set in pixels, the unit of the frames, and does not vary with the screen's DPI; 12.5 rounds to
// 13, and the minimum is 1 because Qt refuses a pixel size of zero.
QFont LabelWidget::textFont() const {
    QFont f = QApplication::font();
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pointSize))));
    f.setBold(bold);
    return f;
}

QRect LabelWidget::textRect() const {
    if (text.isEmpty())
        return {};
    const QFontMetrics m(textFont());
    const int w = std::min(m.horizontalAdvance(text), width());
    const int h = std::min(m.height(), height());
    return {centered ? (width() - w) / 2 : 0, (height() - h) / 2, w, h};
}

void LabelWidget::drawContent(QPainter& painter) {
    painter.setFont(textFont());
    painter.setPen(color);
    const Qt::Alignment align = (centered ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
    painter.drawText(rect(), static_cast<int>(align | Qt::TextSingleLine), text);
}

// ---- PanelWidget

PanelWidget::PanelWidget()
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint) {
    // On X11 a window the window manager stacks, however high it asks to be,
    // goes under a focused full-screen window. Unmanaged, the panel stays
    // above it, shows on every desktop and is never given the focus unasked;
    // one click still gives it the keyboard (Qt sets the input focus itself).
    unmanaged_ = QGuiApplication::platformName() == QLatin1String("xcb");
    if (unmanaged_)
        setWindowFlag(Qt::X11BypassWindowManagerHint, true);
    setAttribute(Qt::WA_TranslucentBackground, true);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setWindowTitle("Caplumina");
    if (unmanaged_) {
        // Whatever the window manager raised since (a player going full
        // screen) goes back under the panel; open menus and dialogs stay on top.
        keepAbove_.setInterval(500);
        connect(&keepAbove_, &QTimer::timeout, this, [this] {
            if (isVisible() && !QApplication::activePopupWidget() &&
                !QApplication::activeModalWidget())
                raise();
        });
        keepAbove_.start();
    }
    // A window manager may take the focus back just after a click gave it
    // to the panel (openbox falls back to its own window when the focus
    // leaves a client for one it does not manage, and on a busy machine that
    // comes after the panel's request): the panel asks again while the
    // pointer stays on it.
    keyboardCheck_.setInterval(kKeyboardCheckInterval);
    connect(&keyboardCheck_, &QTimer::timeout, this, [this] {
        if (sinceClick_.elapsed() > kKeyboardCheckTime || !geometry().contains(QCursor::pos())) {
            keyboardCheck_.stop();
            return;
        }
        if (!isActiveWindow())
            askForKeyboard();
    });
}

void PanelWidget::askForKeyboard() {
    if (activateOnClick) {
        if (takeKeyboard)
            takeKeyboard();
        else
            activateWindow();
    }
    setFocus(Qt::MouseFocusReason);
}

// A corner yields two edges at once. In a panel 300 wide, x from 0 to 5 is the left edge and 294
// to 299 the right one.
Qt::Edges PanelWidget::edgesAt(const QPoint& pos) const {
    Qt::Edges e;
    if (pos.x() < kResizeMargin)
        e |= Qt::LeftEdge;
    if (pos.x() >= width() - kResizeMargin)
        e |= Qt::RightEdge;
    if (pos.y() < kResizeMargin)
        e |= Qt::TopEdge;
    if (pos.y() >= height() - kResizeMargin)
        e |= Qt::BottomEdge;
    return e;
}

void PanelWidget::updateCursor(const QPoint& pos) {
    const Qt::Edges e = edgesAt(pos);
    // Corners are tested first, since a corner would also satisfy the single-edge tests below.
    if ((e & Qt::LeftEdge && e & Qt::TopEdge) || (e & Qt::RightEdge && e & Qt::BottomEdge))
        setCursor(Qt::SizeFDiagCursor);
    else if ((e & Qt::RightEdge && e & Qt::TopEdge) || (e & Qt::LeftEdge && e & Qt::BottomEdge))
        setCursor(Qt::SizeBDiagCursor);
    else if (e & (Qt::LeftEdge | Qt::RightEdge))
        setCursor(Qt::SizeHorCursor);
    else if (e & (Qt::TopEdge | Qt::BottomEdge))
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
}

void PanelWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        if (contextMenu)
            contextMenu();
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // One click makes the panel key, so the keyboard commands reach it.
    askForKeyboard();
    sinceClick_.start();
    keyboardCheck_.start();
    // The move or resize starts once the pointer travels: a plain click stays
    // a click (the window manager's move grab would read as the pointer leaving).
    pressed_ = PendingDrag{event->globalPosition().toPoint(), geometry(),
                           edgesAt(event->position().toPoint()), false};
    event->accept();
}

void PanelWidget::mouseMoveEvent(QMouseEvent* event) {
    // Without the left button this is a hover. Dropping pressed_ here also clears a drag whose
    // release never arrived, for instance because a menu took it.
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) {
        pressed_.reset();
        updateCursor(event->position().toPoint());
        return;
    }
    PendingDrag& drag = *pressed_;
    const QPoint d = event->globalPosition().toPoint() - drag.pressGlobal;
    if (!drag.manual) {
        if (d.manhattanLength() < QApplication::startDragDistance())
            return;
        QWindow* w = windowHandle();
        // An unmanaged window has no window manager to ask. Where the system move or resize is
        // refused, both calls return false and the panel moves itself below.
        const bool system = !unmanaged_ && w &&
                            (drag.edges ? w->startSystemResize(drag.edges) : w->startSystemMove());
        if (system) {
            pressed_.reset(); // the window manager has it from here
            return;
        }
        // Stays set until the release, so bringing the pointer back near the press point still
        // moves the panel and does not count as below the threshold.
        drag.manual = true;
    }
    QRect g = drag.startGeometry;
    if (!drag.edges) {
        // The bottom-left corner follows the pointer; the size is the one shown
        // now, which a cue growing or shrinking the strip may have changed.
        const QPoint bottomLeft = drag.startGeometry.bottomLeft() + d;
        // QRect's bottom is top + height - 1, hence the + 1. A panel that started at y 100 with
        // height 50 has its bottom at 149; dragged 10 down, and by now 80 high, its top is 159 -
        // 80 + 1 = 80.
        g = QRect(QPoint(bottomLeft.x(), bottomLeft.y() - height() + 1), size());
    } else {
        // Each dragged edge stops where the minimum size is reached, so the opposite edge stays
        // put. With right at 299 and a minimum width of 100, left goes no further than 200.
        const QSize min = minimumSize();
        if (drag.edges & Qt::LeftEdge)
            g.setLeft(std::min(g.left() + d.x(), g.right() - min.width() + 1));
        if (drag.edges & Qt::RightEdge)
            g.setRight(std::max(g.right() + d.x(), g.left() + min.width() - 1));
        if (drag.edges & Qt::TopEdge)
            g.setTop(std::min(g.top() + d.y(), g.bottom() - min.height() + 1));
        if (drag.edges & Qt::BottomEdge)
            g.setBottom(std::max(g.bottom() + d.y(), g.top() + min.height() - 1));
    }
    setGeometry(g);
}

void PanelWidget::mouseReleaseEvent(QMouseEvent* event) {
    pressed_.reset();
    QWidget::mouseReleaseEvent(event);
}

void PanelWidget::keyPressEvent(QKeyEvent* event) {
    // The handler returns true when it used the key; other keys take Qt's usual way.
    if (keyDown && keyDown(keyEventFromQt(*event))) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PanelWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        const bool active = isActiveWindow();
        // The handlers hear changes only, even if Qt sends the event again with the state
        // unchanged.
        if (active != wasActive_) {
            wasActive_ = active;
            if (active && didBecomeKey)
                didBecomeKey();
            if (!active && didResignKey)
                didResignKey();
        }
    }
    QWidget::changeEvent(event);
}

void PanelWidget::setShownArea(std::optional<QRect> area) {
    shownArea_ = area;
    placeChildren();
}

void PanelWidget::placeChildren() {
    for (const auto& c : children)
        if (c)
            c->place();
}

void PanelWidget::resizeEvent(QResizeEvent* event) {
    placeChildren();
    QWidget::resizeEvent(event);
    if (geometryChanged)
        geometryChanged();
    if (size() != notifiedSize_) {
        notifiedSize_ = size();
        if (didResize)
            didResize();
    }
}

void PanelWidget::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (geometryChanged)
        geometryChanged();
}

// ---- QtPanelWindow

namespace {
class NoWindowShaper final : public WindowShaper {
public:
    void setInputShape(QWidget&, const std::optional<QRegion>&) override {}
    void setVisibleShape(QWidget&, const std::optional<QRegion>&) override {}
    // Answering true keeps applyShapes from computing a visible shape that nobody would apply.
    bool compositing() const override { return true; }
    void refresh() override {}
};
} // namespace

void WindowShaper::takeKeyboard(QWidget& window) {
    window.activateWindow();
}

std::unique_ptr<WindowShaper> makeNoWindowShaper() {
    return std::make_unique<NoWindowShaper>();
}

QtPanelWindow::QtPanelWindow(const Rect& contentRect, SettingsStore& settings,
                             std::unique_ptr<WindowShaper> shaper)
    : widget_(std::make_unique<PanelWidget>()), settings_(settings),
      frame_(contentRect), notifiedSize_{contentRect.width, contentRect.height},
      shaper_(shaper ? std::move(shaper) : makeNoWindowShaper()) {
    widget_->setGeometry(roundedGeometry(frame_));
    widget_->markSizeNotified();
    widget_->geometryChanged = [this] { userChangedGeometry(); };
    widget_->didResize = [this] {
        // Growing for a tall cue is not a new size of the frame.
        if (frame_.width == notifiedSize_.width && frame_.height == notifiedSize_.height)
            return;
        notifiedSize_ = {frame_.width, frame_.height};
        if (didResize_)
            didResize_();
    };
    widget_->takeKeyboard = [this] { shaper_->takeKeyboard(*widget_); };
    widget_->contentChanged = [this] {
        if (!shaping_)
            scheduleShapes();
    };
    // A compositing manager may start or stop while the panel is shown.
    compositorCheck_.setInterval(1000);
    QObject::connect(&compositorCheck_, &QTimer::timeout, widget_.get(), [this] {
        const bool before = shaper_->compositing();
        shaper_->refresh();
        if (shaper_->compositing() != before)
            scheduleShapes();
    });
    compositorCheck_.start();
}

QtPanelWindow::~QtPanelWindow() {
    widget_->geometryChanged = nullptr;
    widget_->didResize = nullptr;
    widget_->contentChanged = nullptr;
    widget_->takeKeyboard = nullptr;
}

Rect QtPanelWindow::frame() const {
    return frame_;
}

// The origin is the bottom-left corner, so extra height grows upwards. With a frame 80 high, a
// shown height of 120 gives 120, while 0 or 60 gives 80.
Rect QtPanelWindow::shownFrame() const {
    return {frame_.x, frame_.y, frame_.width, std::max(frame_.height, shownHeight_)};
}

QRect QtPanelWindow::windowGeometry() const {
    const QRect shown = roundedGeometry(shownFrame());
    return crop_ ? crop_->translated(shown.topLeft()) : shown;
}

void QtPanelWindow::placeWidget() {
    // The children first, where the window's new geometry puts them.
    widget_->setShownArea(crop_ ? std::optional<QRect>(QRect(-crop_->topLeft(),
                                                             roundedGeometry(shownFrame()).size()))
                                : std::nullopt);
    widget_->setGeometry(windowGeometry());
    scheduleShapes();
}

void QtPanelWindow::userChangedGeometry() {
    QRect g = widget_->geometry();
    if (g == windowGeometry())
        return; // where we put it
    const QRect shown = roundedGeometry(shownFrame());
    if (crop_) // only moved: a cropped window takes no drag (the whole strip does, pointed at)
        g = QRect(g.topLeft() - crop_->topLeft(), shown.size());
    const Rect seen = fromQtGlobal(QRectF(g));
    const bool moved = seen.x != frame_.x || seen.y != frame_.y;
    if (g.size() == shown.size()) {
        // Moved: the frame goes along, its own height kept (the bottom edges agree).
        frame_.x = seen.x;
        frame_.y = seen.y;
    } else {
        // Resized by hand: what the user sees becomes the frame.
        frame_ = seen;
        shownHeight_ = 0;
    }
    saveFrame();
    scheduleShapes();
    if (moved && didMove_)
        didMove_();
}

// Does not call the move handler, since the widget lands where shownFrame() expects it. A new size
// can still reach the resize handler through the widget's resize event. The shown height stays in
// force.
void QtPanelWindow::setFrame(const Rect& frame, bool display) {
    frame_ = frame;
    placeWidget();
    if (display)
        widget_->update();
    saveFrame();
}

void QtPanelWindow::setShownHeight(double height) {
    if (height == shownHeight_)
        return;
    // Compares the heights actually seen. With a frame 80 high, going from 0 to 60 is stored but
    // moves nothing; going to 120 places the widget anew.
    const bool change = std::max(height, frame_.height) != shownFrame().height;
    shownHeight_ = height;
    if (change)
        placeWidget();
}

Rect QtPanelWindow::contentBounds() const {
    const Rect shown = shownFrame();
    return {0, 0, shown.width, shown.height};
}

void QtPanelWindow::setAlphaValue(double alpha) {
    alpha_ = alpha;
    widget_->setWindowOpacity(alpha);
}

void QtPanelWindow::setMinSize(const Size& size) {
    // Rounded up, so the whole-pixel minimum is never below the one asked for: 120.2 becomes 121.
    widget_->setMinimumSize(static_cast<int>(std::ceil(size.width)),
                            static_cast<int>(std::ceil(size.height)));
}

// Restores the frame stored under this name as "x y width height" and from then on saves to it. A
// missing or malformed entry, or one with no area, leaves the current frame, which is then
// written. The minimum size has to be set beforehand to apply to the restored frame.
void QtPanelWindow::setFrameAutosaveName(const std::string& name) {
    autosaveName_ = name;
    const QString key = QString::fromStdString(name);
    const QStringList parts = settings_.value(key).toString().split(' ', Qt::SkipEmptyParts);
    if (parts.size() == 4) {
        bool ok[4];
        const Rect saved{parts[0].toDouble(&ok[0]), parts[1].toDouble(&ok[1]),
                         parts[2].toDouble(&ok[2]), parts[3].toDouble(&ok[3])};
        if (ok[0] && ok[1] && ok[2] && ok[3] && saved.width > 0 && saved.height > 0) {
            const QSize min = widget_->minimumSize();
            frame_ = {saved.x, saved.y, std::max(saved.width, double(min.width())),
                      std::max(saved.height, double(min.height()))};
            // Holds back saves that the geometry events would trigger; the single save at the end
            // writes the result.
            restoring_ = true;
            widget_->setGeometry(roundedGeometry(frame_));
            restoring_ = false;
        }
    }
    saveFrame();
}

void QtPanelWindow::saveFrame() {
    if (autosaveName_.empty() || restoring_)
        return;
    // Seventeen significant digits bring a double back exactly, so the frame does not drift over
    // repeated saves and restores.
    const QString value = QString("%1 %2 %3 %4")
                              .arg(frame_.x, 0, 'g', 17)
                              .arg(frame_.y, 0, 'g', 17)
                              .arg(frame_.width, 0, 'g', 17)
                              .arg(frame_.height, 0, 'g', 17);
    settings_.setValue(QString::fromStdString(autosaveName_), value);
}

void QtPanelWindow::setLevel(long level) {
    level_ = level;
    const bool shown = widget_->isVisible();
    // Any positive level means on top; there are no degrees among them.
    widget_->setWindowFlag(Qt::WindowStaysOnTopHint, level > 0);
    if (shown)
        widget_->show(); // changing window flags hides a shown window
}

bool QtPanelWindow::isKeyWindow() const {
    return widget_->isActiveWindow();
}

bool QtPanelWindow::isVisible() const {
    return widget_->isVisible();
}

bool QtPanelWindow::isOnActiveSpace() const {
    return widget_->isVisible(); // sticky: on every desktop once shown
}

unsigned long QtPanelWindow::occlusionState() const {
    constexpr unsigned long kBase = 1UL << 13;
    // Not exposed: unmapped, or fully covered where the display server says so.
    const QWindow* handle = widget_->windowHandle();
    // There is no window handle until the native window has been created, and such a panel counts
    // as not visible.
    const bool shows = widget_->isVisible() && handle && handle->isExposed();
    return shows ? (kBase | kOcclusionVisible) : kBase;
}

void QtPanelWindow::orderFrontRegardless() {
    showWithoutRaising();
    widget_->raise();
}

void QtPanelWindow::showWithoutRaising() {
    widget_->show();
    scheduleShapes();
}

void QtPanelWindow::setDidResizeHandler(std::function<void()> handler) {
    didResize_ = std::move(handler);
}

void QtPanelWindow::setDidMoveHandler(std::function<void()> handler) {
    didMove_ = std::move(handler);
}

void QtPanelWindow::setInputRegion(const std::optional<std::vector<Rect>>& rects) {
    // An absent list and an empty one differ: the first gives the shaper no input region, the
    // second an empty one.
    if (rects == inputRegion_)
        return;
    inputRegion_ = rects;
    scheduleShapes();
}

void QtPanelWindow::scheduleShapes() {
    if (shapesScheduled_)
        return;
    shapesScheduled_ = true;
    // After the views have taken their new state: one shape for many changes.
    QTimer::singleShot(0, widget_.get(), [this] {
        // Cleared before the work, so a change made while shapes are applied schedules another
        // pass. The timer is tied to the widget and does not fire once that is gone.
        shapesScheduled_ = false;
        applyShapes();
    });
}

std::optional<QRect> QtPanelWindow::cropFor(const std::optional<QRegion>& input) const {
    if (!input || !shaper_->ignoresInputShape())
        return std::nullopt;
    // The parts' bounds, never empty: a window of no size cannot be.
    const QRect bounds = input->boundingRect();
    if (!bounds.isEmpty())
        return bounds;
    const QSize shown = roundedGeometry(shownFrame()).size();
    return QRect(0, shown.height() - 1, 1, 1);
}

void QtPanelWindow::applyShapes() {
    if (!widget_->isVisible())
        return;
    // The input region in the shown frame's pixels (top-left), then in the window's.
    std::optional<QRegion> input;
    if (inputRegion_) {
        const QSize shown = roundedGeometry(shownFrame()).size();
        QRegion r;
        for (const Rect& part : *inputRegion_)
            r += QRectF(part.x, shown.height() - part.maxY(), part.width, part.height)
                     .toAlignedRect();
        input = r & QRect(QPoint(), shown);
    }
    if (const auto crop = cropFor(input); crop != crop_) {
        crop_ = crop;
        placeWidget(); // a shape scheduled anew comes after the move
        return;
    }
    if (input && crop_)
        input->translate(-crop_->topLeft());
    // Without compositing, translucent pixels would show black: the window
    // keeps only what is drawn, or all of it while it is pointed at.
    std::optional<QRegion> visible;
    if (!shaper_->compositing() && inputRegion_)
        visible = drawnShape();
    if (input != inputShape_) {
        shaper_->setInputShape(*widget_, input);
        inputShape_ = input;
    }
    if (visible != visibleShape_) {
        shaper_->setVisibleShape(*widget_, visible);
        visibleShape_ = visible;
    }
}

namespace {

/// Fills the gaps of at most `gap` pixels between set pixels of `mask`
/// (`width` wide) inside `r`, along rows and then along columns.
void closeGaps(std::vector<std::uint8_t>& mask, int width, const QRect& r, int gap) {
    const auto fill = [&](int count, auto at) {
        int last = -1;
        for (int i = 0; i < count; ++i) {
            if (!at(i))
                continue;
            if (last >= 0 && i - last - 1 <= gap)
                for (int j = last + 1; j < i; ++j)
                    at(j) = 1;
            last = i;
        }
    };
    for (int y = r.top(); y <= r.bottom(); ++y)
        fill(r.width(), [&](int i) -> std::uint8_t& {
            return mask[std::size_t(y) * std::size_t(width) + std::size_t(r.left() + i)];
        });
    for (int x = r.left(); x <= r.right(); ++x)
        fill(r.height(), [&](int i) -> std::uint8_t& {
            return mask[std::size_t(r.top() + i) * std::size_t(width) + std::size_t(x)];
        });
}

} // namespace

QRegion QtPanelWindow::drawnShape() {
    constexpr int kOpaqueEnough = 102; // 40 % alpha: glyphs, outline, shadow, band
    // Gaps between letters and inside them that a click on the text may hit:
    // they are kept (shown dark without a compositor), so the click is taken.
    constexpr int kClickGap = 2;
    constexpr int kStatusPad = 4; // pixels beside the status text
    QImage img(widget_->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    shaping_ = true;
    widget_->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    shaping_ = false;
    const int w = img.width(), h = img.height();
    std::vector<std::uint8_t> mask(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x)
            mask[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
                qAlpha(line[x]) >= kOpaqueEnough;
    }
    if (inputRegion_)
        for (const Rect& part : *inputRegion_) {
            const QRect r = QRectF(part.x, h - part.maxY(), part.width, part.height)
                                .toAlignedRect()
                                .intersected(QRect(0, 0, w, h));
            if (!r.isEmpty())
                closeGaps(mask, w, r, kClickGap);
        }
    // The status line's thin letters leave more gap than ink: it keeps its
    // whole line of text, shown on a dark bar without a compositor.
    for (const auto& child : widget_->children)
        if (const auto* label = qobject_cast<const LabelWidget*>(child.data());
            label && label->isVisible()) {
            const QRect r = label->textRect()
                                .translated(label->pos())
                                .adjusted(-kStatusPad, 0, kStatusPad, 0)
                                .intersected(QRect(0, 0, w, h));
            for (int y = r.top(); y <= r.bottom(); ++y)
                std::fill_n(mask.begin() + std::ptrdiff_t(y) * w + r.left(), r.width(), 1);
        }
    // Runs of kept pixels row by row; equal rows one after another make one
    // band, so the region stays y-x banded and small.
    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> prev, runs;
    std::size_t bandStart = 0;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* line = mask.data() + std::size_t(y) * std::size_t(w);
        runs.clear();
        for (int x = 0; x < w;) {
            if (!line[x]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < w && line[x])
                ++x;
            runs.emplace_back(start, x - start);
        }
        if (!runs.empty() && runs == prev) {
            for (std::size_t i = bandStart; i < rects.size(); ++i)
                rects[i].setHeight(rects[i].height() + 1);
            continue;
        }
        bandStart = rects.size();
        for (const auto& [x, rw] : runs)
            rects.emplace_back(x, y, rw, 1);
        prev = runs;
    }
    QRegion region;
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

void QtPanelWindow::setDidBecomeKeyHandler(std::function<void()> handler) {
    widget_->didBecomeKey = std::move(handler);
}

void QtPanelWindow::setDidResignKeyHandler(std::function<void()> handler) {
    widget_->didResignKey = std::move(handler);
}

void QtPanelWindow::setKeyDownHandler(std::function<bool(const KeyEvent&)> handler) {
    widget_->keyDown = std::move(handler);
}

void QtPanelWindow::setContextMenuHandler(std::function<void()> handler) {
    widget_->contextMenu = std::move(handler);
}

// The widget is a child of the panel and is also deleted by the returned View, whichever goes
// first. The entry in children is what gets it placed again when the panel is resized.
std::unique_ptr<View> QtPanelWindow::addView(const Rect& frame, ViewDelegate delegate) {
    auto* w = new DelegateWidget(widget_.get(), frame, std::move(delegate));
    widget_->children.emplace_back(w);
    return std::make_unique<WidgetView<View>>(w);
}

std::unique_ptr<Label> QtPanelWindow::addLabel(const Rect& frame) {
    auto* w = new LabelWidget(widget_.get(), frame);
    widget_->children.emplace_back(w);
    return std::make_unique<QtLabel>(w);
}

std::unique_ptr<PanelWindow> QtWindowSystem::createPanel(const Rect& contentRect) {
    // Without a shaper factory, null is passed and the panel falls back to the shaper that does
    // nothing. If adopt_ is set, it takes ownership and its window is the one returned.
    auto panel = std::make_unique<QtPanelWindow>(contentRect, settings_,
                                                 shaper_ ? shaper_() : nullptr);
    if (adopt_)
        return adopt_(std::move(panel));
    return panel;
}

} // namespace caplumina
