#include "platform/mac/MacRunningApps.h"

#import <AppKit/AppKit.h>

namespace caplumina::mac {

std::vector<int> MacRunningApps::processIdentifiers(const std::string& identity) const {
    std::vector<int> pids;
    @autoreleasepool {
        NSString* bundleID = [NSString stringWithUTF8String:identity.c_str()];
        if (!bundleID)
            return pids;
        for (NSRunningApplication* app in
             [NSRunningApplication runningApplicationsWithBundleIdentifier:bundleID])
            if (!app.terminated)
                pids.push_back(app.processIdentifier);
    }
    return pids;
}

} // namespace caplumina::mac
