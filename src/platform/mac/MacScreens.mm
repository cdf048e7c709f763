#include "platform/mac/MacScreens.h"

#import <AppKit/AppKit.h>

namespace caplumina::mac {

namespace {

Rect rectFrom(NSRect r) {
    return {r.origin.x, r.origin.y, r.size.width, r.size.height};
}

/// On the main thread.
ScreenFrames readScreens() {
    ScreenFrames s;
    @autoreleasepool {
        if (NSScreen* screen = NSScreen.mainScreen)
            s.main = rectFrom(screen.frame);
        for (NSScreen* screen in NSScreen.screens) {
            s.frames.push_back(rectFrom(screen.frame));
            s.visible.push_back(rectFrom(screen.visibleFrame));
        }
    }
    return s;
}

} // namespace

struct MacScreens::Observers {
    id screens = nil;
    id space = nil;
};

MacScreens::MacScreens()
    : copy_(std::make_shared<ScreenFramesCopy>()), observers_(std::make_unique<Observers>()) {
    copy_->update(readScreens());
    // The blocks hold the copy, not this object; both observers go with it.
    std::shared_ptr<ScreenFramesCopy> copy = copy_;
    void (^reread)(NSNotification*) = ^(NSNotification*) {
      copy->update(readScreens());
    };
    NSOperationQueue* mainQueue = NSOperationQueue.mainQueue;
    observers_->screens = [NSNotificationCenter.defaultCenter
        addObserverForName:NSApplicationDidChangeScreenParametersNotification
                    object:nil
                     queue:mainQueue
                usingBlock:reread];
    observers_->space = [NSWorkspace.sharedWorkspace.notificationCenter
        addObserverForName:NSWorkspaceActiveSpaceDidChangeNotification
                    object:nil
                     queue:mainQueue
                usingBlock:reread];
}

MacScreens::~MacScreens() {
    [NSNotificationCenter.defaultCenter removeObserver:observers_->screens];
    [NSWorkspace.sharedWorkspace.notificationCenter removeObserver:observers_->space];
}

std::optional<Rect> MacScreens::mainScreenFrame() const {
    return copy_->read().main;
}

std::vector<Rect> MacScreens::screenFrames() const {
    return copy_->read().frames;
}

std::vector<Rect> MacScreens::visibleFrames() const {
    return copy_->read().visible;
}

} // namespace caplumina::mac
