#pragma once
// The window list on macOS: CGWindowListCopyWindowInfo with the on-screen
// windows only, desktop elements excluded (options 17), each dictionary read
// into a record by windowRecord() (rules/WindowRecords.h).

#include "platform/WindowList.h"

namespace caplumina::mac {

class MacWindowList final : public WindowList {
public:
    std::optional<std::vector<WindowInfo>> onScreenWindows() const override;
};

} // namespace caplumina::mac
