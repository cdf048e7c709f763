#pragma once
// The system log: one line per call.

#include <string>

namespace caplumina {

class SystemLog {
public:
    virtual ~SystemLog() = default;
    virtual void log(const std::string& line) = 0;
};

} // namespace caplumina
