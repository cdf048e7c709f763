#include "platform/mac/MacAppPaths.h"

#import <Foundation/Foundation.h>

namespace caplumina::mac {

MacAppPaths::MacAppPaths() {
    // Read once, on the main thread at start; the poller's and the reader's
    // threads only read the copy.
    @autoreleasepool {
        NSString* exe = NSBundle.mainBundle.executablePath;
        if (const char* path = exe.stringByResolvingSymlinksInPath.UTF8String)
            folders_ = bundleFolders(path);
    }
}

std::optional<std::string> MacAppPaths::resourceFolder() const {
    if (!folders_)
        return std::nullopt;
    return folders_->resources;
}

std::optional<std::string> MacAppPaths::privateFrameworksFolder() const {
    if (!folders_)
        return std::nullopt;
    return folders_->privateFrameworks;
}

} // namespace caplumina::mac
