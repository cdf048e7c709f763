#pragma once
// Running applications on macOS by bundle identifier ("com.apple.TV"), from
// NSRunningApplication. Callable from any thread: the poller asks on its own.

#include "platform/RunningApps.h"

namespace caplumina::mac {

class MacRunningApps final : public RunningApps {
public:
    std::vector<int> processIdentifiers(const std::string& identity) const override;
};

} // namespace caplumina::mac
