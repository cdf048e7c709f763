#pragma once
// The TV app poller: on a thread of its own it asks the TV app for its player
// state, position and track by script, keeps an anchor it extrapolates from,
// and asks the platform for automation consent while consent is missing.

#include "core/StoppableThread.h"
#include "sync/SyncSource.h"
#include "sync/SyncTexts.h"
#include "sync/TVPollState.h"

#include <atomic>
#include <mutex>
#include <string>

namespace caplumina {

class AutomationConsent;
class Clock;
class RunningApps;
class ScriptRunner;

struct TVSyncConfig {
    std::string tvIdentity = "com.apple.TV"; // the TV app, for running apps and consent
    // Seconds between the end of a poll and the next; for a player that says
    // its rate (the playback model's), the longest, its read schedule
    // choosing sooner where a reading tells more.
    double pollPause = 0.35;
    double scriptTimeout = 5.0;    // a poll that takes longer is stopped
    double consentInterval = 20.0; // seconds between consent requests
    SyncTexts texts;               // the status texts that name the player
};

class TVSync final : public SyncSource {
public:
    /// The services must outlive the poller. `runner` is used by the poller's
    /// thread alone and is interrupted for good by cancel().
    TVSync(Clock& clock, ScriptRunner& runner, RunningApps& runningApps, AutomationConsent& consent,
           TVSyncConfig config = {});
    /// Cancels and joins the thread; returns promptly even while a poll hangs.
    ~TVSync() override;

    /// Starts the thread "TVSync" (once; never after cancel()).
    void start() override;
    /// Ends the loop: stops the script in flight (its result is dropped) and
    /// the pause. Never waits.
    void cancel() override;
    SyncSnapshot snapshot() override;
    bool permissionIssue() override;

    /// One turn of the loop on the caller's thread: the consent step, one
    /// poll and its update. The thread runs it between pauses; tests drive it
    /// directly.
    void pollOnce();

    const TVSyncConfig& config() const { return config_; }

private:
    void run(StopToken stop);
    double nextPause(); // seconds until the next poll
    void maybeRequestConsent();
    /// Runs `update` on the state under the lock, then tells the change
    /// observer when the snapshot at `at` or the permission changed with it.
    template <class Update> void publish(double at, Update&& update);

    Clock& clock_;
    ScriptRunner& runner_;
    RunningApps& runningApps_;
    AutomationConsent& consent_;
    const TVSyncConfig config_;

    std::mutex lock_; // guards state_; held only to copy or update it
    TVPollState state_;
    double lastConsentAttempt_ = 0; // poller thread only

    std::atomic<bool> cancelled_{false};
    StoppableThread thread_; // last: joined before the fields above go
};

} // namespace caplumina
