// The second subtitle track: loading and removing it, its extra offset and
// timing file, and following the first track to each new episode.

#include "core/Controller.h"
#include "core/NumberText.h"
#include "core/StatusLine.h"
#include "platform/Application.h"
#include "platform/Defaults.h"
#include "platform/FileChooser.h"
#include "subtitles/PathRules.h"
#include "subtitles/SRTParser.h"
#include "subtitles/SecondTrack.h"
#include "subtitles/Sidecar.h"

#include <algorithm>

namespace caplumina {

namespace {
constexpr const char* kPathKey = "SecondSubtitlePath";
constexpr const char* kTagKey = "SecondSubtitleTag";
constexpr double kMinRatio = 0.4;
constexpr double kMaxRatio = 1.2;
} // namespace

bool Controller::loadSecondSubtitle(const std::string& path, bool announce) {
    ParseResult parsed = SRTParser::parse(path);
    if (!parsed) {
        if (announce)
            showHint("Failed to load second subtitle: " + localizedDescription(parsed.error()));
        return false;
    }
    if (parsed->empty()) {
        if (announce)
            showHint("Failed to load second subtitle: no subtitles found in " +
                     lastPathComponent(path));
        return false;
    }

    secondCues = std::move(parsed).value();
    secondStarts.clear();
    secondStarts.reserve(secondCues.size());
    for (const Cue& c : secondCues)
        secondStarts.push_back(c.start);
    secondPath = path;
    secondTag = secondtrack::languageTag(lastPathComponent(path));
    curText.reset();
    secondOffset = 0;
    if (auto bytes = readFileBuffer(secondtrack::sidecarPathFor(path)))
        if (auto timing = sidecar::readTiming(bytes->view()))
            secondOffset = timing->offset;
    defaults.setString(kPathKey, path);
    defaults.setString(kTagKey, secondTag.value_or(""));

    std::string hint = "Second subtitle " + lastPathComponent(path) + " \u00b7 " +
                       std::to_string(secondCues.size()) + " cues";
    if (secondOffset != 0)
        hint += " (restored extra offset " + signedFixedText(secondOffset, 1) + "s)";
    if (announce)
        showHint(hint);
    return true;
}

void Controller::openSecondFileDialog() {
    OpenPanelOptions options;
    options.canChooseFiles = true;
    options.canChooseDirectories = false;
    options.allowsMultipleSelection = false;
    options.allowedExtensions = {"srt", "vtt"};
    platform_.app.activateIgnoringOtherApps();
    const auto chosen = platform_.fileChooser.runOpenPanel(options);
    if (chosen && !chosen->empty())
        loadSecondSubtitle(chosen->front());
}

void Controller::removeSecondSubtitle() {
    if (!secondPath) {
        showHint("No second subtitle loaded");
        return;
    }
    const std::string name = lastPathComponent(*secondPath);
    secondCues.clear();
    secondStarts.clear();
    secondPath.reset();
    secondTag.reset();
    secondOffset = 0;
    curText.reset();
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
    // Silent on failure, as the first track's timing: the value stays for this run.
    if (auto bytes = sidecar::encodeTiming({secondOffset, 1.0}))
        sidecar::replaceFileAtomically(secondtrack::sidecarPathFor(*secondPath), *bytes);
}

void Controller::followEpisodeWithSecond(long long episode, const std::string& firstPath) {
    if (!secondPath)
        return;
    const std::vector<std::string> names = episodeFileNames(episode);
    const std::optional<std::string> paired =
        secondtrack::pairedFile(names, lastPathComponent(firstPath), secondTag);
    const std::optional<std::string> keptTag = secondTag;
    if (paired) {
        const std::string found =
            path::appendingPathComponent(path::deletingLastPathComponent(firstPath), *paired);
        if (found == *secondPath && !secondCues.empty())
            return;
        // Quietly: the first track's own hint says what this episode loaded.
        if (loadSecondSubtitle(found, false)) {
            if (!secondTag)
                secondTag = keptTag;
            return;
        }
    }
    // Another episode's text must not run under this one: the track empties
    // until a file of a later episode pairs, and keeps its tag for it.
    secondCues.clear();
    secondStarts.clear();
    curText.reset();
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
