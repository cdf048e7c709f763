#include "platform/mac/MacWorkspace.h"

#import <AppKit/AppKit.h>

namespace caplumina::mac {

bool MacWorkspace::openURL(const std::string& url) {
    NSString* text = [NSString stringWithUTF8String:url.c_str()];
    NSURL* link = text ? [NSURL URLWithString:text] : nil;
    // Only links with a scheme: a bare word would open as a file path.
    if (!link || link.scheme.length == 0)
        return false;
    return [[NSWorkspace sharedWorkspace] openURL:link];
}

} // namespace caplumina::mac
