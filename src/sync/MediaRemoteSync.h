#pragma once
// The now-playing reader: runs the adapter (a Perl script with its framework,
// found in the application's folders) as a long-running child, reads the JSON
// lines it prints, merges them and turns them into a position anchor. When
// the adapter ends it is launched again after a pause, until cancelled.

#include "core/StoppableThread.h"
#include "sync/SyncSource.h"
#include "sync/SyncTexts.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace caplumina {

class AppPaths;
class ChildProcess;
class Clock;
class ProcessLauncher;

inline constexpr const char* kMRConnecting = "Connecting to media services\u2026";
inline constexpr const char* kMRRestarting = "Sync helper stopped \u2014 restarting\u2026";
inline constexpr const char* kMRCannotLaunch = "Cannot launch sync helper: ";
inline constexpr const char* kMRNothingPlaying = "Nothing is playing";

struct MediaRemoteSyncConfig {
    std::string targetBundleID = "com.apple.TV"; // the only player that counts
    std::string interpreter = "/usr/bin/perl";   // runs the adapter script
    double restartDelay = 2.0;                   // seconds from an adapter's end to its relaunch
    SyncTexts texts;                             // the texts that name the player
    // The adapter reads the very clock the poller reads (on Linux both ask
    // the one MPRIS player, through the same playback model): their
    // difference is only a passing lag (a seek or a start one of them heard
    // first), no bias to learn and carry into full screen.
    bool sharesThePollersClock = false;
};

class MediaRemoteSync final : public SyncSource {
public:
    struct AdapterPaths {
        std::string script;    // <resources>/mediaremote-adapter.pl
        std::string framework; // <private frameworks>/MediaRemoteAdapter.framework
    };

    /// The services must outlive the reader.
    MediaRemoteSync(Clock& clock, const AppPaths& paths, ProcessLauncher& launcher,
                    MediaRemoteSyncConfig config = {});
    /// Cancels, ends the adapter and joins the reading thread.
    ~MediaRemoteSync() override;

    /// Launches the adapter (once). When that is impossible the status says
    /// why and nothing retries; otherwise the thread "MediaRemoteSync" reads
    /// its output and relaunches it when it ends.
    void start() override;
    /// Stops every further launch and asks the adapter to end. Never waits.
    void cancel() override;
    SyncSnapshot snapshot() override;

    /// Both adapter files, when both exist.
    std::optional<AdapterPaths> adapterPaths() const;

    /// Takes a chunk of the adapter's output and handles every line it
    /// completes. Called by the reading thread, one call at a time; tests and
    /// fuzzers call it directly when no adapter runs.
    void consume(std::string_view chunk);
    /// Handles one line (without its line feed): merges a data message into
    /// the now-playing properties and publishes the result. Same thread rule.
    void handleLine(std::string_view line);
    /// Bytes waiting for the end of their line. Same thread rule.
    const std::string& pendingBytes() const { return lineBuffer_; }

    /// A UTC time "yyyy-MM-ddTHH:mm:ss.SSSZ" or "yyyy-MM-ddTHH:mm:ssZ" as
    /// seconds since 1970; none for anything else (strict, locale-free).
    static std::optional<double> parseDate(std::string_view text);

private:
    std::shared_ptr<ChildProcess> spawn();
    void readLoop(StopToken stop, std::shared_ptr<ChildProcess> child);
    void finish(ChildProcess& child);
    void forget(const std::shared_ptr<ChildProcess>& child);
    void apply();
    /// apply()'s part under the lock, the reading taken at uptime `u`, wall clock `wallNow`.
    void applyLocked(double u, double wallNow);
    void setFailure(std::string status);
    /// The snapshot at uptime `now`; the lock is held.
    SyncSnapshot publishedAt(double now) const;
    /// Runs `update` under the lock and tells the change observer when the
    /// snapshot changed with it.
    template <class Update> void publish(Update&& update);

    Clock& clock_;
    const AppPaths& paths_;
    ProcessLauncher& launcher_;
    const MediaRemoteSyncConfig config_;

    std::mutex lock_; // guards the published fields below; held only to copy or update
    bool ok_ = false;
    double elapsed_ = 0;
    double rate_ = 0;
    double anchorUptime_ = 0;
    bool playingFlag_ = false;
    std::string title_;
    std::string statusText_ = kMRConnecting;
    bool idleFlag_ = false;

    std::mutex procMutex_; // hands the running adapter between the reader and cancel()
    std::shared_ptr<ChildProcess> proc_;

    std::string lineBuffer_;                           // reading thread only
    nlohmann::json merged_ = nlohmann::json::object(); // reading thread only

    std::atomic<bool> stopped_{false};
    bool started_ = false;   // main thread only
    StoppableThread reader_; // last: joined before the fields above go
};

} // namespace caplumina
