#pragma once
// The panel on macOS: the Qt panel (drawing, views, keys, drags, the frame
// kept under its autosave name) with its NSWindow configured as the program
// needs, which Qt cannot say: a non-activating panel at level 101 (the
// pop-up-menu level) that joins all spaces, stays put in Mission Control and
// shows beside full-screen applications, does not hide while another
// application is active, comes to the front without taking the focus and
// becomes key after a click; the pointer's hover and the resize cursors work
// while another application is active. The diagnostic values (active space,
// occlusion, key, level) are the window's own.

#include "platform/Views.h"

#include <memory>
#include <optional>

namespace caplumina {
class QtPanelWindow;
}

namespace caplumina::mac {

class MacPanelWindow final : public PanelWindow {
public:
    explicit MacPanelWindow(std::unique_ptr<QtPanelWindow> panel);
    ~MacPanelWindow() override;

    Rect frame() const override;
    void setFrame(const Rect& frame, bool display) override;
    Rect contentBounds() const override;
    double alphaValue() const override;
    void setAlphaValue(double alpha) override;
    void setMinSize(const Size& size) override;
    void setFrameAutosaveName(const std::string& name) override;
    long level() const override;
    void setLevel(long level) override;
    bool isKeyWindow() const override;
    bool isVisible() const override;
    bool isOnActiveSpace() const override;
    unsigned long occlusionState() const override;
    void orderFrontRegardless() override;
    void setShownHeight(double height) override;
    void setDidResizeHandler(std::function<void()> handler) override;
    void setDidMoveHandler(std::function<void()> handler) override;
    void setInputRegion(const std::optional<std::vector<Rect>>& rects) override;
    void setDidBecomeKeyHandler(std::function<void()> handler) override;
    void setDidResignKeyHandler(std::function<void()> handler) override;
    void setKeyDownHandler(std::function<bool(const KeyEvent&)> handler) override;
    void setContextMenuHandler(std::function<void()> handler) override;
    std::unique_ptr<View> addView(const Rect& frame, ViewDelegate delegate) override;
    std::unique_ptr<Label> addLabel(const Rect& frame) override;

private:
    /// Applies the window settings to the NSWindow (Qt makes it on first show
    /// and resets some of them whenever it shows or changes flags).
    void configureNativeWindow() const;

    struct Native; // the tracking area and its owner (Objective-C objects)
    std::unique_ptr<QtPanelWindow> panel_;
    std::unique_ptr<Native> native_;
    std::optional<long> level_;
};

} // namespace caplumina::mac
