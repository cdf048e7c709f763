/*
 * Gives both clocks as fractional seconds: the steady clock for measuring intervals, the system
 * clock for the time since its epoch.
 */
#include "platform/posix/SystemClock.h"

#include <chrono>

namespace caplumina {

double SystemClock::uptime() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double SystemClock::wallClock() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

} // namespace caplumina
