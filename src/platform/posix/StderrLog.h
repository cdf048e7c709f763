#pragma once
// The system log on Linux: the standard error stream, which the journal
// collects when the program runs as a desktop or user service.

#include "platform/SystemLog.h"

#include <mutex>

namespace caplumina {

class StderrLog final : public SystemLog {
public:
    void log(const std::string& line) override;

private:
    std::mutex mutex_;
};

} // namespace caplumina
