/*
 * Builds the playback source as a FusedSync over the services that players_ offers, together with
 * the shared clock and launcher.
 */
#include "app/PlaybackSource.h"

#include "sync/FusedSync.h"

namespace caplumina {

PlaybackSource::PlaybackSource(Clock& clock, const Defaults& defaults)
    : clock_(clock), players_(defaults) {}

std::unique_ptr<SyncSource> PlaybackSource::makeSource() {
    TVSyncConfig tv;
    // The poller and the now-playing reader get the same identity, so both follow one player.
    tv.tvIdentity = players_.identity();
    tv.pollPause = LinuxPlayerServices::PollPause;
    MediaRemoteSyncConfig mr;
    mr.targetBundleID = players_.identity();
    return std::make_unique<FusedSync>(
        FusedSyncServices{clock_, players_.scriptRunner(), players_.runningApps(),
                          players_.automationConsent(), players_.appPaths(), launcher_,
                          players_.windowList(), players_.screens()},
        tv, mr);
}

} // namespace caplumina
