// The second subtitle track: loading and removing it, its extra offset and
// timing file, and following the first track to each new episode.

#include "core/Controller.h"
#include "core/NumberText.h"
#include "core/StatusLine.h"
#include "platform/Application.h"
#include "platform/BackgroundWork.h"
#include "platform/Defaults.h"
#include "platform/FileChooser.h"
#include "subtitles/PathRules.h"
#include "subtitles/SRTParser.h"
#include "subtitles/SecondTrack.h"
#include "subtitles/Sidecar.h"
#include "ui/PreferencesWindow.h"

#include <algorithm>
#include <memory>

namespace caplumina {

namespace {
constexpr const char* kPathKey = "SecondSubtitlePath";

/// The second track's file and its own timing file (only the extra offset counts).
SubtitleRead readSecondTrack(const std::string& path, const ReadingLanguages& languages) {
    return readSubtitleWithTiming(path, secondtrack::sidecarPathFor(path), languages);
}

constexpr const char* kTagKey = "SecondSubtitleTag";
constexpr double kMinRatio = 0.4;
constexpr double kMaxRatio = 1.2;
} // namespace

void Controller::loadSecondSubtitle(const std::string& path, SecondLoad how) {
    // Read and parsed on the worker, as the first track is; a newer load or
    // a removal in the meantime drops this one's result.
    const std::uint64_t ticket = ++secondLoadTicket;
    secondLoadingPath = path;
    auto result = std::make_shared<std::optional<SubtitleRead>>();
    const WeakRef<Controller> self = weak();
    platform_.background.run(
        [path, languages = readingLanguages(), result] {
            *result = readSubtitleGuarded(readSecondTrack, path, languages);
        },
        [self, ticket, path, how, result] {
            Controller* c = self.get();
            if (c && c->secondLoadTicket == ticket && *result)
                c->finishSecondLoad(path, std::move(**result), how);
        });
}

void Controller::finishSecondLoad(const std::string& path, SubtitleRead read, SecondLoad how) {
    secondLoadingPath.reset();
    if (!read.parsed || read.parsed->empty()) {
        const std::string reason = read.parsed ? "no subtitles found in " + lastPathComponent(path)
                                               : localizedDescription(read.parsed.error());
        switch (how) {
        case SecondLoad::Announce: // the track that works stays
            showHint("Failed to load second subtitle: " + reason);
            break;
        case SecondLoad::Restore: // a file gone since the last run is forgotten
            defaults.setString(kPathKey, "");
            defaults.setString(kTagKey, "");
            secondTag.reset();
            break;
        case SecondLoad::Follow: // another episode's text must not stay
            clearSecondCues();
            break;
        }
        return;
    }

    secondCues = std::move(read.parsed).value();
    secondStarts = std::move(read.starts);
    secondEnds = std::move(read.ends);
    secondPath = path;
    // A file without a tag keeps pairing the next episodes by the tag chosen
    // before (in this run, or the last one).
    if (auto tag = secondtrack::languageTag(lastPathComponent(path));
        tag || how == SecondLoad::Announce)
        secondTag = tag;
    curText.reset();
    secondOffset = read.timing ? read.timing->offset : 0;
    defaults.setString(kPathKey, path);
    defaults.setString(kTagKey, secondTag.value_or(""));
    if (prefsWindow) // chosen there, read since: the window names it now
        prefsWindow->syncFromController();

    if (how != SecondLoad::Announce)
        return; // the first track's own hint says what this episode loaded
    std::string hint = "Second subtitle " + lastPathComponent(path) + " \u00b7 " +
                       std::to_string(secondCues.size()) + " cues";
    if (secondOffset != 0)
        hint += " (restored extra offset " + signedFixedText(secondOffset, 1) + "s)";
    showHint(hint);
}

void Controller::restoreSecondSubtitle() {
    const auto path = defaults.stringForKey(kPathKey);
    if (!path || path->empty())
        return;
    // Known before the file is read: auto-pick may pair an episode meanwhile.
    if (const auto tag = defaults.stringForKey(kTagKey); tag && !tag->empty())
        secondTag = *tag;
    loadSecondSubtitle(*path, SecondLoad::Restore);
}

void Controller::clearSecondCues() {
    secondCues.clear();
    secondStarts.clear();
    secondEnds = {};
    curText.reset();
}

void Controller::openSecondFileDialog() {
    if (const auto path = runSubtitleOpenPanel("Open Second Subtitle"))
        loadSecondSubtitle(*path);
}

void Controller::removeSecondSubtitle() {
    if (!secondPath) {
        showHint("No second subtitle loaded");
        return;
    }
    const std::string name = lastPathComponent(*secondPath);
    ++secondLoadTicket; // a load still reading is dropped
    secondLoadingPath.reset();
    clearSecondCues();
    secondPath.reset();
    secondTag.reset();
    secondOffset = 0;
    defaults.setString(kPathKey, "");
    defaults.setString(kTagKey, "");
    showHint("Second subtitle removed: " + name);
}

void Controller::bumpSecondOffset(double step) {
    if (!secondPath) {
        showHint("No second subtitle \u2014 press Shift+O to open one");
        return;
    }
    secondOffset += step;
    saveSecondTiming();
    showHint("Second subtitle offset " + signedFixedText(secondOffset, 1) + "s");
}

void Controller::saveSecondTiming() {
    if (!secondPath)
        return;
    if (!sidecar::fitsBeside(secondtrack::sidecarPathFor(*secondPath))) {
        tellTimingNotSaved(*secondPath);
        return;
    }
    // Silent on failure, as the first track's timing: the value stays for this run.
    if (auto bytes = sidecar::encodeTiming({secondOffset, 1.0}))
        sidecar::replaceFileAtomically(secondtrack::sidecarPathFor(*secondPath), *bytes);
}

std::optional<std::string> Controller::wantedSecondPath() const {
    return secondLoadingPath ? secondLoadingPath : secondPath;
}

void Controller::followEpisodeWithSecond(const std::optional<std::string>& paired,
                                         const std::string& folder) {
    if (!wantedSecondPath())
        return;
    if (!paired) {
        // Another episode's text must not run under this one: the track
        // empties until a file of a later episode pairs, and keeps its tag.
        ++secondLoadTicket;
        secondLoadingPath.reset();
        clearSecondCues();
        return;
    }
    const std::string found = path::appendingPathComponent(folder, *paired);
    if (found == secondLoadingPath)
        return; // on its way
    if (found != secondPath || secondCues.empty())
        loadSecondSubtitle(found, SecondLoad::Follow);
}

void Controller::setSecondShown(bool shown) {
    secondShown = shown;
    defaults.setBool("SecondSubtitleShown", shown);
    curText.reset();
}

void Controller::setSecondSizeRatio(double ratio) {
    secondSizeRatio = std::clamp(ratio, kMinRatio, kMaxRatio);
    defaults.setDouble("SecondSubtitleSize", secondSizeRatio);
    curText.reset();
}

void Controller::menuOpenSecond() {
    openSecondFileDialog();
}

void Controller::menuRemoveSecond() {
    removeSecondSubtitle();
}

} // namespace caplumina
