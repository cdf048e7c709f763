#include "platform/mac/MacPanelWindow.h"

#include "platform/qt/QtPanelWindow.h"

#import <AppKit/AppKit.h>
#include <QCoreApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>
#include <objc/runtime.h>

namespace {

/// Set while Qt may create the panel's native window on this (the main) thread.
bool creatingNonactivatingPanel = false;

} // namespace

/// AppKit makes a panel non-activating (a click on it leaves the active
/// application active) when the panel is created with the style; added later
/// the style is not honoured. Qt creates the panel itself, so the creation is
/// caught here: while the flag is set, a panel being made gets the style in
/// its designated initializer (exchanged for this one once, calling the
/// original).
@interface NSWindow (CapluminaNonactivatingCreation)
- (instancetype)initCapluminaWithContentRect:(NSRect)rect
                                   styleMask:(NSWindowStyleMask)style
                                     backing:(NSBackingStoreType)backing
                                       defer:(BOOL)defer
                                      screen:(NSScreen*)screen;
- (instancetype)initCapluminaWithContentRect:(NSRect)rect
                                   styleMask:(NSWindowStyleMask)style
                                     backing:(NSBackingStoreType)backing
                                       defer:(BOOL)defer;
@end

@implementation NSWindow (CapluminaNonactivatingCreation)
- (instancetype)initCapluminaWithContentRect:(NSRect)rect
                                   styleMask:(NSWindowStyleMask)style
                                     backing:(NSBackingStoreType)backing
                                       defer:(BOOL)defer
                                      screen:(NSScreen*)screen {
    if (creatingNonactivatingPanel && [self isKindOfClass:[NSPanel class]])
        style |= NSWindowStyleMaskNonactivatingPanel;
    // The implementations are exchanged: this calls AppKit's own.
    return [self initCapluminaWithContentRect:rect
                                    styleMask:style
                                      backing:backing
                                        defer:defer
                                       screen:screen];
}

- (instancetype)initCapluminaWithContentRect:(NSRect)rect
                                   styleMask:(NSWindowStyleMask)style
                                     backing:(NSBackingStoreType)backing
                                       defer:(BOOL)defer {
    if (creatingNonactivatingPanel && [self isKindOfClass:[NSPanel class]])
        style |= NSWindowStyleMaskNonactivatingPanel;
    return [self initCapluminaWithContentRect:rect styleMask:style backing:backing defer:defer];
}
@end

namespace {

/// While one lives, panels are created non-activating.
class NonactivatingCreation {
public:
    NonactivatingCreation() {
        // Both designated initializers (the short one may not go through the
        // long one); once for the process.
        static const bool exchanged = [] {
            const auto exchange = [](SEL appKitSelector, SEL ourSelector) {
                Method appKit = class_getInstanceMethod([NSWindow class], appKitSelector);
                Method ours = class_getInstanceMethod([NSWindow class], ourSelector);
                if (appKit && ours)
                    method_exchangeImplementations(appKit, ours);
            };
            exchange(@selector(initWithContentRect:styleMask:backing:defer:screen:),
                     @selector(initCapluminaWithContentRect:styleMask:backing:defer:screen:));
            exchange(@selector(initWithContentRect:styleMask:backing:defer:),
                     @selector(initCapluminaWithContentRect:styleMask:backing:defer:));
            return true;
        }();
        (void)exchanged;
        creatingNonactivatingPanel = true;
    }
    ~NonactivatingCreation() { creatingNonactivatingPanel = false; }
    NonactivatingCreation(const NonactivatingCreation&) = delete;
    NonactivatingCreation& operator=(const NonactivatingCreation&) = delete;
};

} // namespace

/// Qt's own tracking area is active only while Caplumina is the active
/// application, which beside the TV app it never is: this one, always active,
/// hands the pointer's entering, moving and leaving to the panel's Qt window
/// while another application is active (Qt's own does it otherwise), so the
/// hover frame shows and the edges show the resize cursors.
@interface CapluminaPanelHover : NSObject
- (instancetype)initWithWidget:(QWidget*)widget;
@end

@implementation CapluminaPanelHover {
    QPointer<QWidget> _widget;
}

- (instancetype)initWithWidget:(QWidget*)widget {
    if ((self = [super init]))
        _widget = widget;
    return self;
}

/// Sends `type` at the event's place to the panel's Qt window; false when Qt
/// has the pointer itself (Caplumina active) or the panel is gone.
- (BOOL)deliver:(NSEvent*)event type:(QEvent::Type)type {
    if (NSApp.active || !_widget || !_widget->windowHandle())
        return NO;
    NSView* view = (__bridge NSView*)reinterpret_cast<void*>(_widget->winId());
    NSPoint p = [view convertPoint:event.locationInWindow fromView:nil];
    if (!view.flipped)
        p.y = view.bounds.size.height - p.y;
    const QPointF local(p.x, p.y);
    const QPointF global = _widget->mapToGlobal(local);
    QWindow* window = _widget->windowHandle();
    if (type == QEvent::Enter) {
        QEnterEvent enter(local, local, global);
        QCoreApplication::sendEvent(window, &enter);
    } else if (type == QEvent::Leave) {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(window, &leave);
    } else {
        QMouseEvent move(QEvent::MouseMove, local, local, global, Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
    }
    return YES;
}

- (void)mouseEntered:(NSEvent*)event {
    [self deliver:event type:QEvent::Enter];
}

- (void)mouseExited:(NSEvent*)event {
    [self deliver:event type:QEvent::Leave];
}

- (void)mouseMoved:(NSEvent*)event {
    if (![self deliver:event type:QEvent::MouseMove])
        return;
    // Cursor rectangles and cursor-update events serve the active application
    // only; the panel sets the cursor its Qt widget now asks for.
    const Qt::CursorShape shape = _widget->cursor().shape();
#if defined(MAC_OS_VERSION_15_0) && __MAC_OS_X_VERSION_MAX_ALLOWED >= MAC_OS_VERSION_15_0
    // The corners' cursors, which macOS has offered publicly since 15.
    if (@available(macOS 15.0, *)) {
        if (shape == Qt::SizeFDiagCursor || shape == Qt::SizeBDiagCursor) {
            const NSCursorFrameResizePosition corner = shape == Qt::SizeFDiagCursor
                                                           ? NSCursorFrameResizePositionTopLeft
                                                           : NSCursorFrameResizePositionTopRight;
            [[NSCursor frameResizeCursorFromPosition:corner
                                        inDirections:NSCursorFrameResizeDirectionsAll] set];
            return;
        }
    }
#endif
    switch (shape) {
    case Qt::SizeHorCursor:
        [NSCursor.resizeLeftRightCursor set];
        break;
    case Qt::SizeVerCursor:
        [NSCursor.resizeUpDownCursor set];
        break;
    default: // the corners too before macOS 15, which has no public cursor for them
        [NSCursor.arrowCursor set];
        break;
    }
}

@end

namespace caplumina::mac {

namespace {

/// The NSView behind a Qt widget (a native widget's id), made on first ask.
NSView* nativeView(QWidget& widget) {
    return (__bridge NSView*)reinterpret_cast<void*>(widget.winId());
}

/// The NSWindow behind a Qt widget.
NSWindow* nativeWindow(QWidget& widget) {
    return nativeView(widget).window;
}

} // namespace

struct MacPanelWindow::Native {
    CapluminaPanelHover* hover = nil;
    NSTrackingArea* area = nil;
    __weak NSView* trackedView = nil;
};

MacPanelWindow::MacPanelWindow(std::unique_ptr<QtPanelWindow> panel)
    : panel_(std::move(panel)), native_(std::make_unique<Native>()) {
    // AppKit makes the non-activating panel key on the click itself; Qt's
    // activation request is not needed and may activate the application.
    panel_->setActivatesOnClick(false);
    // The native window is made now, before it is ever shown, as a
    // non-activating panel from its creation on.
    NonactivatingCreation creation;
    panel_->widget().winId();
    configureNativeWindow();
}

MacPanelWindow::~MacPanelWindow() {
    if (NSView* view = native_->trackedView)
        [view removeTrackingArea:native_->area];
}

void MacPanelWindow::configureNativeWindow() const {
    NSWindow* window = nativeWindow(panel_->widget());
    if (!window)
        return;
    // Qt makes a tool window an NSPanel, created non-activating here (see
    // NonactivatingCreation): a click makes it key without activating
    // Caplumina, so the player keeps the front. The style stays in the mask
    // (Qt keeps it when it changes its own flags). The macOS workflow checks
    // the result: the front application after a click on the strip.
    // floatingPanel's setter moves the window to the floating level; Qt's
    // (or the controller's) level stands.
    const NSWindowLevel levelBefore = window.level;
    if ([window isKindOfClass:[NSPanel class]]) {
        NSPanel* panel = (NSPanel*)window;
        panel.styleMask |= NSWindowStyleMaskNonactivatingPanel;
        panel.becomesKeyOnlyIfNeeded = NO;
        panel.floatingPanel = YES;
    }
    window.level = level_ ? *level_ : levelBefore; // Qt's own until the controller sets one
    window.collectionBehavior = NSWindowCollectionBehaviorCanJoinAllSpaces |
                                NSWindowCollectionBehaviorStationary |
                                NSWindowCollectionBehaviorFullScreenAuxiliary;
    // Qt hides tool windows while the application is inactive, which is
    // always, for an accessory beside the TV app.
    window.hidesOnDeactivate = NO;
    window.opaque = NO;
    window.backgroundColor = NSColor.clearColor;
    window.releasedWhenClosed = NO;
    window.acceptsMouseMovedEvents = YES;

    // The always-active tracking area, once per native view (Qt makes a new
    // one only when it recreates the window's platform side).
    NSView* view = nativeView(panel_->widget());
    if (view != native_->trackedView) {
        if (!native_->hover)
            native_->hover = [[CapluminaPanelHover alloc] initWithWidget:&panel_->widget()];
        if (NSView* old = native_->trackedView)
            [old removeTrackingArea:native_->area];
        native_->area = [[NSTrackingArea alloc]
            initWithRect:NSZeroRect
                 options:NSTrackingMouseEnteredAndExited | NSTrackingMouseMoved |
                         NSTrackingActiveAlways | NSTrackingInVisibleRect
                   owner:native_->hover
                userInfo:nil];
        [view addTrackingArea:native_->area];
        native_->trackedView = view;
    }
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
    return window ? static_cast<long>(window.level) : level_.value_or(0);
}

void MacPanelWindow::setLevel(long level) {
    level_ = level;
    {
        NonactivatingCreation creation; // should Qt make the window anew
        panel_->setLevel(level);        // changes Qt's flags, which resets the native window
    }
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
    // Not Qt's raise, which activates the application on macOS: shown (Qt
    // orders a window that shows without activating front only), then
    // ordered in front of the other applications' windows without activating.
    {
        NonactivatingCreation creation; // should Qt make the window anew
        panel_->showWithoutRaising();
    }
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
