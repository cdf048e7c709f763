#include "platform/mac/MacApplication.h"

#import <AppKit/AppKit.h>
#include <memory>

namespace caplumina::mac {

void setAccessoryActivationPolicy() {
    [NSApp setActivationPolicy:NSApplicationActivationPolicyAccessory];
}

void activateIgnoringOtherApps() {
    // Only ever after the user's own action (a menu item, an alert the user
    // asked for), which macOS 14's cooperative activation lets -activate
    // honour; the older call is deprecated there and kept for macOS 13.
    if (@available(macOS 14.0, *)) {
        [NSApp activate];
    } else {
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
        [NSApp activateIgnoringOtherApps:YES];
#pragma clang diagnostic pop
    }
}

void observeWillTerminate(std::function<void()> handler) {
    auto shared = std::make_shared<std::function<void()>>(std::move(handler));
    // No queue: the block runs at once on the posting thread, the main one,
    // before the process ends. The centre keeps the observer; it is never removed.
    [[NSNotificationCenter defaultCenter] addObserverForName:NSApplicationWillTerminateNotification
                                                      object:nil
                                                       queue:nil
                                                  usingBlock:^(NSNotification*) {
                                                    (*shared)();
                                                  }];
}

} // namespace caplumina::mac
