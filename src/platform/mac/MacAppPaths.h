#pragma once
// The program's folders on macOS: the bundle's Resources and Frameworks
// folders, found from the main bundle's executable (rules/BundleFolders.h).
// Outside a bundle there are none.

#include "platform/AppPaths.h"
#include "platform/mac/rules/BundleFolders.h"

namespace caplumina::mac {

class MacAppPaths final : public AppPaths {
public:
    MacAppPaths();
    std::optional<std::string> resourceFolder() const override;
    std::optional<std::string> privateFrameworksFolder() const override;

private:
    std::optional<BundleFolders> folders_;
};

} // namespace caplumina::mac
