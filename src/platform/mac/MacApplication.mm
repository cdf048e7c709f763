#include "platform/mac/MacApplication.h"

#import <AppKit/AppKit.h>
#include <memory>

namespace caplumina::mac {

void setAccessoryActivationPolicy() {
    [NSApp setActivationPolicy:NSApplicationActivationPolicyAccessory];
}

void activateIgnoringOtherApps() {
    // Deprecated from macOS 14 in favour of -activate, which does not take
    // the front from another application; alerts must come to the front.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
    [NSApp activateIgnoringOtherApps:YES];
#pragma clang diagnostic pop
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
