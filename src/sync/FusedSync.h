#pragma once
// The playback source the controller holds: owns the TV app poller and the
// now-playing reader and chooses between them on every snapshot. While the TV
// app shows a window the poller's precise position is passed on and the
// reader's offset from it is learned; in full screen, or while the poller
// cannot tell, the reader's position corrected by that bias is used.

#include "sync/FullscreenWatch.h"
#include "sync/MediaRemoteSync.h"
#include "sync/SyncSource.h"
#include "sync/TVSync.h"

#include <atomic>
#include <optional>
#include <string>

namespace caplumina {

class AppPaths;
class AutomationConsent;
class Clock;
class SystemLog;
class ProcessLauncher;
class RunningApps;
class Screens;
class ScriptRunner;
class WindowList;

/// The platform services a FusedSync and its two parts use. All must outlive
/// the FusedSync.
struct FusedSyncServices {
    Clock& clock;               // uptime for extrapolation, wall clock for timestamps
    ScriptRunner& scriptRunner; // the poller's scripts; poller thread only, interrupted on cancel
    RunningApps& runningApps;   // is the TV app running, and its process identifiers
    AutomationConsent& automationConsent; // the consent query before polling
    const AppPaths& appPaths;             // where the adapter script and framework live
    ProcessLauncher& processLauncher;     // launches the adapter
    const WindowList& windowList;         // on-screen windows, for the full-screen test
    const Screens& screens;               // screen sizes, for the full-screen test
    SystemLog* log = nullptr;             // told once how full screen is told, and on each change
};

/// How the full-screen test decided.
enum class FullscreenEvidence {
    NotRunning,  // no such application
    PlayerSays,  // its own word (an MPRIS player's Fullscreen)
    Window,      // the size of its windows
    NoWindow,    // it says nothing and shows no window the test can see
};

struct FullscreenDecision {
    bool fullscreen = false;
    FullscreenEvidence by = FullscreenEvidence::NotRunning;
    bool operator==(const FullscreenDecision&) const = default;
};

/// The line that says how full screen is told for the application `name`.
std::string fullscreenEvidenceLine(FullscreenEvidence by, const std::string& name);

/// Chooses between the poller's snapshot `t` and the reader's `m`, and, when
/// `learnBias`, learns `mrBias` (poller minus reader) from windowed samples
/// that agree within 2 s.
SyncSnapshot fuseSnapshots(const SyncSnapshot& t, const SyncSnapshot& m, bool fullscreen,
                           std::optional<double>& mrBias, bool learnBias = true);

class FusedSync final : public SyncSource {
public:
    /// Builds both parts, unstarted. The poller's TV identity (tvConfig) is
    /// also the application the full-screen test looks for. For the program:
    ///
    ///     auto sync = std::make_unique<FusedSync>(FusedSyncServices{
    ///         clock, scriptRunner, runningApps, consent, appPaths, launcher,
    ///         windowList, screens});
    ///
    /// with the default configurations (TV app "com.apple.TV", adapter run by
    /// "/usr/bin/perl"). Destruction cancels both parts and joins their threads.
    explicit FusedSync(const FusedSyncServices& services, TVSyncConfig tvConfig = {},
                       MediaRemoteSyncConfig mrConfig = {});

    /// Starts the poller's thread, launches the adapter, and starts the
    /// full-screen test's thread.
    void start() override;
    /// Cancels the poller, the reader and the full-screen test. Never waits.
    void cancel() override;
    /// On the main thread: the chosen snapshot, with the last answer of the
    /// full-screen test (which runs every 0.5 s on a thread of its own:
    /// nothing here waits on another process).
    SyncSnapshot snapshot() override;
    bool permissionIssue() override;
    /// Both parts and the full-screen test tell `changed` (any of them may
    /// change which one is passed on).
    void setChangeObserver(std::function<void()> changed) override;

    /// A window of an application with `identity` whose width and height each
    /// lie within 2 points of some screen's.
    static bool detectFullscreen(const RunningApps& runningApps, const WindowList& windowList,
                                 const Screens& screens, const std::string& identity);
    /// The application's own word where it gives one (RunningApps::saysFullscreen(),
    /// which the windows of a native Wayland player or of any player under a
    /// compositor that lists none cannot tell), else detectFullscreen().
    static FullscreenDecision decideFullscreen(const RunningApps& runningApps,
                                               const WindowList& windowList,
                                               const Screens& screens,
                                               const std::string& identity);

    /// The learned bias, poller minus reader, none until a sample qualified.
    std::optional<double> bias() const { return mrBias_; }
    TVSync& tv() { return tv_; }
    MediaRemoteSync& mr() { return mr_; }
    FullscreenWatch& fullscreenWatch() { return watch_; }

private:
    // First: the reader's thread reads it until mr_ is gone.
    std::atomic<bool> readerPassedOn_{false}; // the last snapshot was the reader's
    const bool learnsBias_; // the reader has a clock of its own (MediaRemoteSyncConfig)
    TVSync tv_;
    MediaRemoteSync mr_;
    std::optional<double> mrBias_;
    FullscreenWatch watch_; // last: its thread stops first
};

} // namespace caplumina
