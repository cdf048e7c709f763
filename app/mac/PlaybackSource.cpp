#include "app/PlaybackSource.h"

#include "platform/PlayerDirectory.h"
#include "platform/mac/MacServices.h"
#include "sync/FusedSync.h"
#include "sync/PlayerSteering.h"
#include "sync/TVPlayerControl.h"

namespace caplumina {

struct PlaybackSource::Services {
    mac::MacServices mac;
    NoPlayerChoice players; // the TV app is the one player
    TVPlayerControl control{mac.scriptRunner()};
};

// The settings go unused because there is no player choice to read from them.
PlaybackSource::PlaybackSource(Clock& clock, const Defaults&)
    : clock_(clock), services_(std::make_unique<Services>()) {}

PlaybackSource::~PlaybackSource() = default;

PlayerDirectory& PlaybackSource::playerDirectory() {
    return services_->players;
}

AudioListening* PlaybackSource::audioListening() {
    return nullptr; // no capture of the TV app's sound yet
}

const PlatformTexts& PlaybackSource::texts() const {
    return macTexts();
}

std::unique_ptr<Steering> PlaybackSource::makeSteering() {
    // Each reading runs the script runner once: what the TV app allows is
    // asked every five seconds.
    return std::make_unique<PlayerSteering>(services_->control, 5.0);
}

std::unique_ptr<SyncSource> PlaybackSource::makeSource() {
    mac::MacServices& m = services_->mac;
    // Both configurations keep their default values, unlike on Linux, where the chosen player's
    // identity is filled in.
    return std::make_unique<FusedSync>(FusedSyncServices{clock_, m.scriptRunner(), m.runningApps(),
                                                         m.automationConsent(), m.appPaths(),
                                                         launcher_, m.windowList(), m.screens()},
                                       TVSyncConfig{}, MediaRemoteSyncConfig{});
}

} // namespace caplumina
