/*
 * Answers the playback interface from one set of services, built with the object and held in
 * services_. The player services come first and supply the identity, texts and running apps that
 * the audio listening and the sync source are then built from, so they agree on which player is
 * followed. The source also gets a pointer to the log kept there, so it must not outlive this
 * object.
 */
#include "app/PlaybackSource.h"

#include "platform/linux/LinuxAudioListening.h"
#include "platform/linux/LinuxPlayerServices.h"
#include "platform/posix/StderrLog.h"
#include "sync/FusedSync.h"
#include "sync/PlayerSteering.h"

namespace caplumina {

struct PlaybackSource::Services {
    Services(Clock& clock, const Defaults& defaults)
        : players(defaults), audio(clock, players.runningApps(), players.identity()) {}
    // Declared before audio because members are built in this order, and audio's initializer
    // already calls players.
    LinuxPlayerServices players;
    LinuxAudioListening audio;
    StderrLog log; // how the full-screen test tells, said once
};

PlaybackSource::PlaybackSource(Clock& clock, const Defaults& defaults)
    : clock_(clock), services_(std::make_unique<Services>(clock, defaults)) {}

// Defined here, where Services is complete; unique_ptr cannot delete the type the header only
// declares.
PlaybackSource::~PlaybackSource() = default;

PlayerDirectory& PlaybackSource::playerDirectory() {
    return services_->players.playerDirectory();
}

AudioListening* PlaybackSource::audioListening() {
    // Never null here; services_ keeps ownership.
    return &services_->audio;
}

const PlatformTexts& PlaybackSource::texts() const {
    return services_->players.texts();
}

std::unique_ptr<Steering> PlaybackSource::makeSteering() {
    // A question over the bus costs well under a millisecond: what the player
    // allows is asked every two seconds.
    return std::make_unique<PlayerSteering>(services_->players.playerControl(), 2.0);
}

std::unique_ptr<SyncSource> PlaybackSource::makeSource() {
    LinuxPlayerServices& players = services_->players;
    TVSyncConfig tv;
    tv.tvIdentity = players.identity();
    tv.texts = players.texts().sync;
    tv.pollPause = LinuxPlayerServices::PollPause;
    MediaRemoteSyncConfig mr;
    mr.targetBundleID = players.identity();
    mr.texts = players.texts().sync;
    mr.sharesThePollersClock = true; // the helper reads the same MPRIS player
    return std::make_unique<FusedSync>(
        FusedSyncServices{clock_, players.scriptRunner(), players.runningApps(),
                          players.automationConsent(), players.appPaths(), launcher_,
                          players.windowList(), players.screens(), &services_->log},
        tv, mr);
}

} // namespace caplumina
