// Sync to audio: listening to the player and applying what it finds like a
// calibration. The listening runs on the job's thread; the tick feeds it the
// positions and shows its progress.

#include "audiosync/AudioSyncJob.h"
#include "audiosync/CueSpeech.h"
#include "core/Controller.h"
#include "core/NumberText.h"
#include "platform/AudioCapture.h"
#include "platform/Clock.h"
#include "sync/SyncSource.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace caplumina {

namespace {

constexpr int kBarCells = 10;

// The bar rounds to the nearest cell while the seconds are truncated: 20 s heard of a 60 s limit
// gives 3.33, so three of the ten cells are filled. The clamp keeps the bar ten cells long when
// more than the limit has been heard.
std::string listeningText(const AudioSyncProgress& p, double maxSeconds) {
    const auto seconds = static_cast<long long>(p.heardSeconds);
    const auto filled = std::clamp(
        static_cast<int>(std::lround(p.heardSeconds / maxSeconds * kBarCells)), 0, kBarCells);
    std::string bar;
    for (int i = 0; i < kBarCells; ++i)
        bar += i < filled ? "\u25b0" : "\u25b1";
    std::string text = "Listening\u2026 " + std::to_string(seconds) + " s " + bar;
    // Added only while the state is Listening, so the other states never claim anything about
    // which sound is heard.
    if (p.state == AudioSyncProgress::State::Listening && !p.playerStream)
        text += " \u00b7 all sound";
    return text;
}

// NoMatch and None leave the switch for the closing text. Without a default label, a compiler that
// checks enum switches can point out a reason added later.
std::string refusalText(AlignmentRefusal why) {
    switch (why) {
    case AlignmentRefusal::TooLittleHeard:
        return "too little heard while playing \u2014 keep the video playing and try again";
    case AlignmentRefusal::NoSpeech:
        return "no speech heard \u2014 is the sound on?";
    case AlignmentRefusal::NoClearSpeech:
        return "no clear speech heard \u2014 only music or noise?";
    case AlignmentRefusal::NoCuesNearby:
        return "the subtitles have no lines near this point";
    case AlignmentRefusal::NoMatch:
    case AlignmentRefusal::None:
        break;
    }
    return "the speech does not fit these subtitles \u2014 another episode?";
}

// A neighbouring preset the listening could not rule out: what taking this
// one may cost where it listened.
std::string neighbourText(const Alignment& a) {
    if (a.fittingNeighbour == 0)
        return "";
    const std::string second =
        a.secondNeighbour != 0 ? " or " + fixedText(a.secondNeighbour, 4) : "";
    return " (or " + fixedText(a.fittingNeighbour, 4) + second + ": up to " +
           fixedText(a.neighbourError, 2) + " s apart where it listened)";
}

std::string syncedText(const Alignment& a) {
    return "\u2713 Synced to audio: offset " + signedFixedText(a.offset, 2) + " s, rate " +
           fixedText(a.rate, 4);
}

// An answer applied while listening goes on to tell its neighbour apart.
std::string refiningText(const AudioSyncProgress& p) {
    return syncedText(p.alignment) + " \u00b7 refining\u2026 " +
           std::to_string(static_cast<long long>(p.heardSeconds)) + " s";
}

// Applies and saves, like a calibration, an answer not applied yet.
void applyAnswer(Controller& c, const AudioSyncProgress& p) {
    if (p.answers <= c.audioSyncApplied || !p.alignment.ok())
        return;
    c.audioSyncApplied = p.answers;
    c.scale = c.audioSyncAppliedScale = p.alignment.rate;
    c.offset = c.audioSyncAppliedOffset = p.alignment.offset;
    c.calPoints.clear();
    c.saveCalibration();
}

} // namespace

void Controller::menuSyncToAudio() {
    syncToAudio();
}

void Controller::syncToAudio() {
    if (audioSync) {
        cancelAudioSync();
        return;
    }
    if (!platform().audio) {
        showHint("Listening is not available on this system");
        return;
    }
    std::vector<SpeechInterval> spoken = speechIntervals(cues);
    if (spoken.empty()) {
        showHint("Open a subtitle file first, then press s");
        return;
    }
    const SyncSnapshot snap = sync->snapshot();
    if (!snap.position || !snap.playing) {
        showHint("Play the video first, then press s");
        return;
    }
    AlignmentOptions options;
    for (const auto& preset : scalePresets)
        options.rates.push_back(preset.first);
    try {
        audioSync = std::make_unique<AudioSyncJob>(platform().audio->openCapture(),
                                                   platform().audio->makeDetector(),
                                                   std::move(spoken), options);
    } catch (const std::exception& e) {
        showHint(std::string("\u2717 Cannot listen: ") + e.what());
        return;
    }
    audioSync->notePlayback(platform().clock.uptime(), snap.position, snap.playing);
    audioSync->start();
    audioSyncShownSecond = 0;
    audioSyncApplied = 0;
    audioSyncHeard = 0;
    audioSyncHeardGrewAt = platform().clock.uptime();
    showHint(listeningText(audioSync->progress(), AudioSyncLimits{}.maxSeconds));
}

void Controller::cancelAudioSync() {
    if (!audioSync)
        return;
    audioSync->cancel();
    const AudioSyncProgress p = audioSync->progress();
    // Its thread ends on its own; the tick lets go of it once it has.
    retiredAudioSync = std::move(audioSync);
    // An answer already applied stays, as it would have had listening ended here.
    if (p.state == AudioSyncProgress::State::Refining) {
        applyAnswer(*this, p);
        showHint(syncedText(p.alignment) + neighbourText(p.alignment));
    } else {
        showHint("Sync to audio cancelled");
    }
}

void Controller::followAudioSync(const SyncSnapshot& snap) {
    if (retiredAudioSync && retiredAudioSync->idle())
        retiredAudioSync.reset();
    if (!audioSync)
        return;
    const double now = platform().clock.uptime();
    audioSync->notePlayback(now, snap.position, snap.playing);
    const AudioSyncProgress p = audioSync->progress();
    // Timing set by hand while refining is the viewer's: listening stops
    // rather than overwrite it.
    if (audioSyncApplied > 0 &&
        (scale != audioSyncAppliedScale || offset != audioSyncAppliedOffset)) {
        audioSync->cancel();
        retiredAudioSync = std::move(audioSync);
        return;
    }
    applyAnswer(*this, p);
    if (!p.finished()) {
        const bool refining = p.state == AudioSyncProgress::State::Refining;
        if (!snap.position && snap.idle && refining) {
            audioSync->finish(); // the answer applied stands
        } else if (!snap.position && snap.idle) {
            audioSync->cancel();
            retiredAudioSync = std::move(audioSync);
            showHint("\u2717 Listening stopped: the player stopped");
            return;
        }
        // Nothing more heard for long (the player paused, stopped, or its
        // sound does not come through): settle on what was heard.
        if (p.heardSeconds > audioSyncHeard) {
            audioSyncHeard = p.heardSeconds;
            audioSyncHeardGrewAt = now;
        } else if (now - audioSyncHeardGrewAt >= AudioSyncLimits{}.stallSeconds) {
            audioSync->finish();
        }
        const auto second = static_cast<long long>(p.heardSeconds);
        // Refreshed every second, and before the hint would lapse during a pause.
        if (second != audioSyncShownSecond || now > hintUntil - 1) {
            audioSyncShownSecond = second;
            showHint(refining ? refiningText(p) : listeningText(p, AudioSyncLimits{}.maxSeconds));
        }
        return;
    }
    retiredAudioSync = std::move(audioSync);
    switch (p.state) {
    case AudioSyncProgress::State::Synced:
        showHint(syncedText(p.alignment) + neighbourText(p.alignment));
        break;
    case AudioSyncProgress::State::Refused:
        showHint("\u2717 Not synced: " + refusalText(p.alignment.refusal));
        break;
    default:
        showHint("\u2717 Cannot listen: " + p.failure);
        break;
    }
}

} // namespace caplumina
