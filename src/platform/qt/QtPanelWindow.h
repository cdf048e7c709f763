#pragma once
// The floating panel on Qt Widgets: a frameless, translucent tool window that
// stays above other windows (full-screen ones too), shows on every desktop,
// appears without taking the focus, becomes key after one click, moves when
// dragged from any point and resizes from its edges. Child views are placed
// in bottom-left points. Where the display gives the pointer to the whole
// window whatever its input shape (Xwayland), the window is cropped to where
// it takes input, the views staying where the frame puts them.

#include "platform/Views.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtText.h"
#include "platform/qt/WindowShaper.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;

namespace caplumina {

class SettingsStore;

/// A child widget placed by a frame in its parent's bottom-left coordinates.
class FrameWidget : public QWidget {
    Q_OBJECT
public:
    FrameWidget(QWidget* parent, const Rect& frame);

    Rect frame() const { return frame_; }
    void setFrame(const Rect& frame);
    void setFollowsParent(bool follow);
    /// Re-applies the frame after the parent's size changed.
    void place();

    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    void animateAlpha(double target, double seconds);
    void setLayerStyle(const LayerStyle& style);

protected:
    void paintEvent(QPaintEvent* event) override;
    /// What the widget draws over its layer style, in a painter already faded by alpha.
    virtual void drawContent(QPainter& painter);
    /// The part of the widget the paint in progress shows (widget points, y down).
    QRect paintedRect() const { return painted_; }

private:
    void applyAlpha(double alpha);

    Rect frame_;
    bool follows_ = false;
    double alpha_ = 1;
    std::optional<LayerStyle> style_;
    QVariantAnimation fade_;
    QRect painted_;
};

/// A view that draws through a Canvas and reports pointer and drag events.
class DelegateWidget final : public FrameWidget {
    Q_OBJECT
public:
    DelegateWidget(QWidget* parent, const Rect& frame, ViewDelegate delegate);

protected:
    void drawContent(QPainter& painter) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    ViewDelegate delegate_;
    TextOutlineCache textCache_;
    ClipCoverageCache clipCache_;
    bool dragAccepted_ = false;
};

/// The status line: one centred line of text.
class LabelWidget final : public FrameWidget {
    Q_OBJECT
public:
    LabelWidget(QWidget* parent, const Rect& frame);
    QString text;
    double pointSize = 13;
    bool bold = false;
    QColor color = Qt::black;
    bool centered = false;
    /// The font the text is drawn in.
    QFont textFont() const;
    /// Where the text is drawn, in the label's own pixels (empty without text).
    QRect textRect() const;

protected:
    void drawContent(QPainter& painter) override;
};

/// The top-level widget of the panel.
class PanelWidget final : public QWidget {
    Q_OBJECT
public:
    PanelWidget();

    std::function<bool(const KeyEvent&)> keyDown;
    std::function<void()> contextMenu;
    /// Whether a click asks Qt to activate the window (see QtPanelWindow).
    bool activateOnClick = true;
    std::function<void()> didBecomeKey, didResignKey;
    std::function<void()> geometryChanged; // moved or resized
    std::function<void()> didResize;
    std::function<void()> contentChanged; // a view was painted whole
    std::function<void()> takeKeyboard;   // the window system's way; none: Qt's activation
    std::vector<QPointer<FrameWidget>> children;

    /// The edges within reach of a resize at `pos` (none in the middle).
    Qt::Edges edgesAt(const QPoint& pos) const;
    /// The current size counts as reported; only later changes call didResize.
    void markSizeNotified() { notifiedSize_ = size(); }
    /// Where the panel's frame lies in the widget (the children are placed
    /// in it): all of the widget, or, when the window shows only a part of
    /// the frame, the whole frame around that part.
    QRect shownArea() const { return shownArea_.value_or(rect()); }
    void setShownArea(std::optional<QRect> area);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void updateCursor(const QPoint& pos);
    void placeChildren();
    /// Asks for the keyboard, and keeps asking for a moment while the
    /// pointer stays on the panel (see mousePressEvent()).
    void askForKeyboard();

    std::optional<QRect> shownArea_; // none: the widget is the whole frame
    bool unmanaged_ = false;         // X11: outside the window manager's stacking
    QTimer keepAbove_;
    QTimer keyboardCheck_;
    QElapsedTimer sinceClick_;
    bool wasActive_ = false;
    QSize notifiedSize_;
    struct PendingDrag {
        QPoint pressGlobal;
        QRect startGeometry;
        Qt::Edges edges; // none: move
        bool manual;     // the window manager did not take it over
    };
    std::optional<PendingDrag> pressed_;
};

class QtPanelWindow final : public PanelWindow {
public:
    /// `settings` keeps autosaved frames. As a tool window (unmanaged on X11)
    /// the panel never shows in a taskbar.
    /// `shaper` shapes the window; none: nothing is shaped.
    QtPanelWindow(const Rect& contentRect, SettingsStore& settings,
                  std::unique_ptr<WindowShaper> shaper = nullptr);
    ~QtPanelWindow() override;

    Rect frame() const override;
    void setFrame(const Rect& frame, bool display) override;
    void setShownHeight(double height) override;
    Rect contentBounds() const override;
    double alphaValue() const override { return alpha_; }
    void setAlphaValue(double alpha) override;
    void setMinSize(const Size& size) override;
    void setFrameAutosaveName(const std::string& name) override;
    long level() const override { return level_; }
    void setLevel(long level) override;
    bool isKeyWindow() const override;
    bool isVisible() const override;
    bool isOnActiveSpace() const override;
    unsigned long occlusionState() const override;
    void orderFrontRegardless() override;
    /// Shows the panel without raising it: Qt's raise on macOS also
    /// activates the application, so the macOS layer orders it front itself.
    void showWithoutRaising();
    /// Off where the native window becomes key by itself on a click (the
    /// macOS non-activating panel) and Qt's activation could also activate
    /// the application.
    void setActivatesOnClick(bool activates) { widget_->activateOnClick = activates; }
    void setDidResizeHandler(std::function<void()> handler) override;
    void setDidMoveHandler(std::function<void()> handler) override;
    void setDidBecomeKeyHandler(std::function<void()> handler) override;
    void setDidResignKeyHandler(std::function<void()> handler) override;
    void setKeyDownHandler(std::function<bool(const KeyEvent&)> handler) override;
    void setContextMenuHandler(std::function<void()> handler) override;
    void setInputRegion(const std::optional<std::vector<Rect>>& rects) override;
    std::unique_ptr<View> addView(const Rect& frame, ViewDelegate delegate) override;
    std::unique_ptr<Label> addLabel(const Rect& frame) override;

    PanelWidget& widget() { return *widget_; }
    /// The frame as shown: the user's, grown upward for a tall cue.
    Rect shownFrame() const;
    /// What the panel shows where no compositing manager blends it: its
    /// pixels at least 40 % opaque, or all of it while it takes input
    /// everywhere (pointed at). In the widget's coordinates, top-left.
    QRegion drawnShape();

private:
    void saveFrame();
    /// The window's geometry: the shown frame, or the part of it cropped to.
    QRect windowGeometry() const;
    /// Where the window must crop the shown frame to for `input` (in the
    /// shown frame's pixels): its bounds where the display ignores input
    /// shapes (ignoresInputShape()), else none.
    std::optional<QRect> cropFor(const std::optional<QRegion>& input) const;
    void placeWidget();
    void userChangedGeometry();
    void applyShapes();
    void scheduleShapes();

    std::unique_ptr<PanelWidget> widget_;
    SettingsStore& settings_;
    Rect frame_;             // exact frame; the widget's geometry is it rounded to pixels
    double shownHeight_ = 0; // grown height for a tall cue; below frame_.height: none
    std::function<void()> didResize_, didMove_;
    Size notifiedSize_;
    std::optional<std::vector<Rect>> inputRegion_; // none: all of the window
    // The part of the shown frame (its pixels, top-left) the window covers
    // where the display ignores input shapes: the user's frame stays the
    // layout's bounds, the window is no larger than where it takes input.
    std::optional<QRect> crop_;
    std::unique_ptr<WindowShaper> shaper_;
    std::optional<QRegion> inputShape_, visibleShape_; // as last sent
    bool shapesScheduled_ = false;
    bool shaping_ = false; // drawing the panel for its shape: paints are not news
    QTimer compositorCheck_;
    double alpha_ = 1;
    long level_ = 0;
    std::string autosaveName_;
    bool restoring_ = false;
};

class QtWindowSystem final : public WindowSystem {
public:
    using PanelAdopter =
        std::function<std::unique_ptr<PanelWindow>(std::unique_ptr<QtPanelWindow>)>;
    using ShaperFactory = std::function<std::unique_ptr<WindowShaper>()>;
    /// `adopt`, when given, wraps each new panel; `shaper` makes each panel's
    /// window shaper (see QtNativeHooks).
    explicit QtWindowSystem(SettingsStore& settings, PanelAdopter adopt = {},
                            ShaperFactory shaper = {})
        : settings_(settings), adopt_(std::move(adopt)), shaper_(std::move(shaper)) {}
    std::unique_ptr<PanelWindow> createPanel(const Rect& contentRect) override;

private:
    SettingsStore& settings_;
    PanelAdopter adopt_;
    ShaperFactory shaper_;
};

} // namespace caplumina
