#pragma once
// The application object: activation policy, main-thread timers and work,
// activation, termination.

#include <functional>
#include <memory>

namespace caplumina {

/// A repeating timer. It fires on the main thread until the handle is destroyed,
/// also while a modal dialog runs or a menu is open.
class Timer {
public:
    virtual ~Timer() = default;
};

/// A timer its owner sets anew each time: it fires once, on the main thread,
/// when the time set last comes, also while a modal dialog runs or a menu is
/// open. Destroying it stops it.
class WakeTimer : public Timer {
public:
    /// Fires `seconds` from now (rounded up to the platform's timer grain),
    /// in place of any firing set before.
    virtual void fireIn(double seconds) = 0;
};

class Application {
public:
    virtual ~Application() = default;

    /// Run as an accessory: no Dock icon (macOS), no taskbar entry (Linux).
    virtual void setAccessoryPolicy() = 0;
    virtual std::unique_ptr<Timer> scheduleRepeating(double intervalSeconds,
                                                     std::function<void()> action) = 0;
    /// A timer that runs `action` each time it fires; not set yet.
    virtual std::unique_ptr<WakeTimer> makeWakeTimer(std::function<void()> action) = 0;
    /// Runs `work` on the main thread soon; callable from any thread.
    virtual void postToMain(std::function<void()> work) = 0;
    /// Brings the application in front of all others.
    virtual void activateIgnoringOtherApps() = 0;
    /// Asks the event loop to end; the will-terminate handler runs first.
    virtual void terminate() = 0;
    virtual void setWillTerminateHandler(std::function<void()> handler) = 0;
};

} // namespace caplumina
