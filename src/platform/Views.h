#pragma once
// Windows and views as the overlay drives them. Geometry in points, origin at
// the bottom-left corner of the parent (the window's content view).

#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/KeyEvent.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace caplumina {

class Canvas;

/// Look of a layer-backed view.
struct LayerStyle {
    Color background = Color::clear();
    Color borderColor = Color::clear();
    double borderWidth = 0;
    double cornerRadius = 0;
};

/// A rectangle inside a window's content view.
class View {
public:
    virtual ~View() = default;
    virtual Rect frame() const = 0;
    virtual void setFrame(const Rect& frame) = 0;
    virtual bool isHidden() const = 0;
    virtual void setHidden(bool hidden) = 0;
    virtual double alphaValue() const = 0;
    virtual void setAlphaValue(double alpha) = 0;
    /// Animates the alpha from its current value to `target` over `duration` seconds.
    virtual void animateAlphaValue(double target, double duration) = 0;
    virtual void setLayerStyle(const LayerStyle& style) = 0;
    /// Follows the parent's size in width and height.
    virtual void setAutoresizesWithParent(bool follow) = 0;
    virtual void setNeedsDisplay() = 0;
    /// Marks only `rect` (in the view's bounds, origin bottom-left) as needing
    /// display; a platform may redraw more.
    virtual void setNeedsDisplayInRect(const Rect& rect) {
        (void)rect;
        setNeedsDisplay();
    }
};

/// A one-line text label.
class Label : public View {
public:
    virtual std::string text() const = 0;
    virtual void setText(const std::string& text) = 0;
    virtual void setFont(double pointSize, bool bold) = 0;
    virtual void setTextColor(const Color& color) = 0;
    virtual void setCentered(bool centered) = 0;
    /// The rectangle its text covers, in the parent's coordinates; zero-sized
    /// when it has no text.
    virtual Rect textBounds() const = 0;
};

/// What a drop target sees of a drag: the URLs on its pasteboard, in order,
/// or none when the pasteboard holds something that is not a list of URLs.
struct DragInfo {
    std::optional<std::vector<std::string>> urls; // file URLs as paths
};

/// Callbacks of a view that draws itself and reports pointer and drag events.
struct ViewDelegate {
    std::function<void(Canvas&, const Rect& bounds)> draw;
    std::function<void()> mouseEntered;
    std::function<void()> mouseExited;
    std::function<int(const DragInfo&)> draggingEntered; // returns the operation (0 none, 1 copy)
    std::function<void(const DragInfo&)> draggingExited;
    std::function<bool(const DragInfo&)> performDragOperation;
};

/// The bit of `PanelWindow::occlusionState` for a window that shows.
inline constexpr unsigned long kOcclusionVisible = 1UL << 1;

/// The floating, borderless, non-activating panel.
class PanelWindow {
public:
    virtual ~PanelWindow() = default;

    /// The frame the user gave the window (and the one autosaved).
    virtual Rect frame() const = 0;
    virtual void setFrame(const Rect& frame, bool display) = 0;
    /// Shows the window `height` tall, grown upward from the frame's bottom
    /// edge, without changing frame() or the autosaved frame; a height at or
    /// below the frame's shows the frame. Moving the grown window moves the
    /// frame with it; resizing it by hand makes what is shown the new frame.
    virtual void setShownHeight(double height) = 0;
    /// The content bounds of the window as shown (grown or not).
    virtual Rect contentBounds() const = 0;
    virtual double alphaValue() const = 0;
    virtual void setAlphaValue(double alpha) = 0;
    virtual void setMinSize(const Size& size) = 0;
    /// Sets the autosave name; applies a frame saved under it earlier.
    virtual void setFrameAutosaveName(const std::string& name) = 0;
    virtual long level() const = 0;
    virtual void setLevel(long level) = 0;
    virtual bool isKeyWindow() const = 0;
    virtual bool isVisible() const = 0;
    virtual bool isOnActiveSpace() const = 0;
    /// Bits as macOS reports them; `kOcclusionVisible` is set while some of
    /// the window shows on a screen that is on (as far as the system tells).
    virtual unsigned long occlusionState() const = 0;
    /// Shows the panel without activating the application.
    virtual void orderFrontRegardless() = 0;

    /// Called when the frame's size changed (not when only the shown height did).
    virtual void setDidResizeHandler(std::function<void()> handler) = 0;
    /// Called when the frame moved.
    virtual void setDidMoveHandler(std::function<void()> handler) = 0;
    virtual void setDidBecomeKeyHandler(std::function<void()> handler) = 0;
    virtual void setDidResignKeyHandler(std::function<void()> handler) = 0;
    /// Key presses while key; the handler answers whether it consumed the key.
    virtual void setKeyDownHandler(std::function<bool(const KeyEvent&)> handler) = 0;
    /// Secondary click anywhere on the panel (opens the program's menu).
    virtual void setContextMenuHandler(std::function<void()> handler) = 0;

    /// The part of the window that takes pointer input, in content
    /// coordinates; none: all of it. Presses and motion elsewhere reach the
    /// windows below. A platform that cannot shape input takes it everywhere.
    virtual void setInputRegion(const std::optional<std::vector<Rect>>& rects) = 0;

    /// Subviews of the content view, back to front in creation order.
    virtual std::unique_ptr<View> addView(const Rect& frame, ViewDelegate delegate) = 0;
    virtual std::unique_ptr<Label> addLabel(const Rect& frame) = 0;
};

/// Creates windows.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    virtual std::unique_ptr<PanelWindow> createPanel(const Rect& contentRect) = 0;
};

} // namespace caplumina
