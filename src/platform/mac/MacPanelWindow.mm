#include "platform/mac/MacPanelWindow.h"

#include "platform/qt/QtPanelWindow.h"

#import <AppKit/AppKit.h>

namespace caplumina::mac {

namespace {

/// The NSWindow behind a Qt widget: on macOS a native widget's id is its NSView.
NSWindow* nativeWindow(QWidget& widget) {
    NSView* view = (__bridge NSView*)reinterpret_cast<void*>(widget.winId());
    return view.window;
}

} // namespace

MacPanelWindow::MacPanelWindow(std::unique_ptr<QtPanelWindow> panel) : panel_(std::move(panel)) {}

MacPanelWindow::~MacPanelWindow() = default;

void MacPanelWindow::configureNativeWindow() const {
    NSWindow* window = nativeWindow(panel_->widget());
    if (!window)
        return;
    // Qt makes a tool window an NSPanel; only a panel can be non-activating:
    // a click makes it key without activating Caplumina, so the player keeps
    // the front.
    if ([window isKindOfClass:[NSPanel class]]) {
        NSPanel* panel = (NSPanel*)window;
        panel.styleMask |= NSWindowStyleMaskNonactivatingPanel;
        panel.becomesKeyOnlyIfNeeded = NO;
        panel.floatingPanel = YES;
    }
    window.level = level_;
    window.collectionBehavior = NSWindowCollectionBehaviorCanJoinAllSpaces |
                                NSWindowCollectionBehaviorStationary |
                                NSWindowCollectionBehaviorFullScreenAuxiliary;
    // Qt hides tool windows while the application is inactive, which is
    // always, for an accessory beside the TV app.
    window.hidesOnDeactivate = NO;
    window.opaque = NO;
    window.backgroundColor = NSColor.clearColor;
    window.releasedWhenClosed = NO;
}

Rect MacPanelWindow::frame() const {
    return panel_->frame();
}

void MacPanelWindow::setFrame(const Rect& frame, bool display) {
    panel_->setFrame(frame, display);
}

Rect MacPanelWindow::contentBounds() const {
    return panel_->contentBounds();
}

double MacPanelWindow::alphaValue() const {
    return panel_->alphaValue();
}

void MacPanelWindow::setAlphaValue(double alpha) {
    panel_->setAlphaValue(alpha);
}

void MacPanelWindow::setMinSize(const Size& size) {
    panel_->setMinSize(size);
}

void MacPanelWindow::setFrameAutosaveName(const std::string& name) {
    // One owner for the frame: Qt's settings, which on macOS are the
    // program's user defaults, keep it under this name.
    panel_->setFrameAutosaveName(name);
}

long MacPanelWindow::level() const {
    NSWindow* window = nativeWindow(panel_->widget());
    return window ? static_cast<long>(window.level) : level_;
}

void MacPanelWindow::setLevel(long level) {
    level_ = level;
    panel_->setLevel(level); // changes Qt's flags, which resets the native window
    configureNativeWindow();
}

bool MacPanelWindow::isKeyWindow() const {
    NSWindow* window = nativeWindow(panel_->widget());
    return window && window.keyWindow;
}

bool MacPanelWindow::isVisible() const {
    NSWindow* window = nativeWindow(panel_->widget());
    return window && window.visible;
}

bool MacPanelWindow::isOnActiveSpace() const {
    NSWindow* window = nativeWindow(panel_->widget());
    return window && window.onActiveSpace;
}

unsigned long MacPanelWindow::occlusionState() const {
    NSWindow* window = nativeWindow(panel_->widget());
    return window ? static_cast<unsigned long>(window.occlusionState) : 0;
}

void MacPanelWindow::orderFrontRegardless() {
    panel_->orderFrontRegardless(); // Qt shows it without activating
    configureNativeWindow();
    [nativeWindow(panel_->widget()) orderFrontRegardless];
}

void MacPanelWindow::setShownHeight(double height) {
    panel_->setShownHeight(height);
}

void MacPanelWindow::setDidMoveHandler(std::function<void()> handler) {
    panel_->setDidMoveHandler(std::move(handler));
}

void MacPanelWindow::setInputRegion(const std::optional<std::vector<Rect>>& rects) {
    // No shaper is given on macOS yet, so the whole panel keeps taking input.
    panel_->setInputRegion(rects);
}

void MacPanelWindow::setDidResizeHandler(std::function<void()> handler) {
    panel_->setDidResizeHandler(std::move(handler));
}

void MacPanelWindow::setDidBecomeKeyHandler(std::function<void()> handler) {
    panel_->setDidBecomeKeyHandler(std::move(handler));
}

void MacPanelWindow::setDidResignKeyHandler(std::function<void()> handler) {
    panel_->setDidResignKeyHandler(std::move(handler));
}

void MacPanelWindow::setKeyDownHandler(std::function<bool(const KeyEvent&)> handler) {
    panel_->setKeyDownHandler(std::move(handler));
}

void MacPanelWindow::setContextMenuHandler(std::function<void()> handler) {
    panel_->setContextMenuHandler(std::move(handler));
}

std::unique_ptr<View> MacPanelWindow::addView(const Rect& frame, ViewDelegate delegate) {
    return panel_->addView(frame, std::move(delegate));
}

std::unique_ptr<Label> MacPanelWindow::addLabel(const Rect& frame) {
    return panel_->addLabel(frame);
}

} // namespace caplumina::mac
