#pragma once
// The log on macOS: the unified log (os_log), which Console and `log show`
// read; standard error goes nowhere for a program started from the Finder.
// Lines go under the bundle identifier's subsystem, category "general":
//
//   log show --predicate 'subsystem == "com.caplumina.Caplumina"' --last 1h

#include "platform/SystemLog.h"

namespace caplumina::mac {

class MacSystemLog final : public SystemLog {
public:
    void log(const std::string& line) override;
};

} // namespace caplumina::mac
