#pragma once
// The real clocks: CLOCK_MONOTONIC-backed steady time and the system wall clock.

#include "platform/Clock.h"

namespace caplumina {

class SystemClock final : public Clock {
public:
    double uptime() const override;
    double wallClock() const override;
};

} // namespace caplumina
