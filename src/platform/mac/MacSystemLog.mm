#include "platform/mac/MacSystemLog.h"

#include <os/log.h>

namespace caplumina::mac {

namespace {

os_log_t programLog() {
    static os_log_t handle = os_log_create("com.caplumina.Caplumina", "general");
    return handle;
}

} // namespace

void MacSystemLog::log(const std::string& line) {
    // Public: the lines name files and players, which is what they are for.
    os_log_with_type(programLog(), OS_LOG_TYPE_DEFAULT, "%{public}s", line.c_str());
}

} // namespace caplumina::mac
