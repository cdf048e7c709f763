#pragma once
// Shaping a top-level window where the window system lets a program do so:
// which part of it takes pointer input, which part shows at all, and whether
// a compositing manager blends its translucent pixels over what lies below.
// Regions are in the window's logical pixels, origin top-left. The OS layer
// supplies one through QtNativeHooks; where it cannot shape, every call does nothing
// and the window counts as composited.

#include <QRegion>
#include <memory>
#include <optional>

class QWidget;

namespace caplumina {

class WindowShaper {
public:
    virtual ~WindowShaper() = default;
    /// Where `window` takes presses and motion; none: all of it.
    virtual void setInputShape(QWidget& window, const std::optional<QRegion>& region) = 0;
    /// Where `window` shows; none: all of it.
    virtual void setVisibleShape(QWidget& window, const std::optional<QRegion>& region) = 0;
    /// Whether translucent windows are blended by a compositing manager (as
    /// last seen; refresh() asks again without waiting for the answer).
    virtual bool compositing() const = 0;
    virtual void refresh() = 0;
    /// Whether the display gives the pointer to the whole window whatever its
    /// input shape (XWayland under GNOME and KWin hand it to the window's
    /// Wayland surface as a whole): the window itself must then be no larger
    /// than where it takes input.
    virtual bool ignoresInputShape() const { return false; }
    /// Gives `window` the keyboard after the user clicked it; by default as Qt activates.
    virtual void takeKeyboard(QWidget& window);
};

/// A shaper that shapes nothing: the whole window takes input and shows, as
/// if composited. What a window gets where the OS layer has no shaper.
std::unique_ptr<WindowShaper> makeNoWindowShaper();

} // namespace caplumina
