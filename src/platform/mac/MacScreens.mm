#include "platform/mac/MacScreens.h"

#import <AppKit/AppKit.h>

namespace caplumina::mac {

namespace {

Rect rectFrom(NSRect r) {
    return {r.origin.x, r.origin.y, r.size.width, r.size.height};
}

} // namespace

std::optional<Rect> MacScreens::mainScreenFrame() const {
    NSScreen* main = NSScreen.mainScreen;
    if (!main)
        return std::nullopt;
    return rectFrom(main.frame);
}

std::vector<Rect> MacScreens::screenFrames() const {
    std::vector<Rect> frames;
    for (NSScreen* screen in NSScreen.screens)
        frames.push_back(rectFrom(screen.frame));
    return frames;
}

std::vector<Rect> MacScreens::visibleFrames() const {
    std::vector<Rect> frames;
    for (NSScreen* screen in NSScreen.screens)
        frames.push_back(rectFrom(screen.visibleFrame));
    return frames;
}

} // namespace caplumina::mac
