#include "core/PendingFmtTime.h"

#include <cinttypes>
#include <cstdio>

namespace caplumina {

std::string fmtTime(double seconds) {
    // Values past the 64-bit range cannot come from a player; they stop at its end
    // rather than overflow the conversion.
    long long t = 0;
    if (seconds >= 9.2e18)
        t = 9'200'000'000'000'000'000LL;
    else if (seconds >= 1)
        t = static_cast<long long>(seconds);
    char buf[48];
    if (t >= 3600)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", t / 3600, (t % 3600) / 60, t % 60);
    else
        std::snprintf(buf, sizeof buf, "%02lld:%02lld", t / 60, t % 60);
    return buf;
}

} // namespace caplumina
