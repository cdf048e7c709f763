/*
 * Writes each log line to standard error, stamped with local time, milliseconds and the process
 * id, and flushes it at once.
 */
#include "platform/posix/StderrLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace caplumina {

void StderrLog::log(const std::string& line) {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    // Taken after the stamp is made, so lines from two threads may appear slightly out of time
    // order.
    std::lock_guard lock(mutex_);
    std::fprintf(stderr, "%s.%03d Caplumina[%d] %s\n", stamp, ms, static_cast<int>(getpid()),
                 line.c_str());
    std::fflush(stderr);
}

} // namespace caplumina
