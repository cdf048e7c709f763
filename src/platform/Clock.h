#pragma once
// Time sources. All extrapolation, hints and throttles use the monotonic uptime;
// wall-clock time is used only to read the adapter's timestamps.

namespace caplumina {

class Clock {
public:
    virtual ~Clock() = default;
    /// Monotonic seconds since an arbitrary fixed origin (boot on most systems).
    virtual double uptime() const = 0;
    /// Wall-clock seconds since 1970-01-01T00:00:00Z.
    virtual double wallClock() const = 0;
};

} // namespace caplumina
