// Episode auto-pick: the episode number of a new track name finds the matching
// file in the subtitle folder, which then loads with its saved timing.

#include "core/Controller.h"
#include "core/StatusLine.h"
#include "platform/Defaults.h"
#include "subtitles/EpisodeNames.h"
#include "subtitles/PathRules.h"
#include "subtitles/SecondTrack.h"

#include <sys/stat.h>

namespace caplumina {

void Controller::maybeAutoPick(const std::string& track) {
    // Cheap on every tick: the rest runs once per change of track, and a
    // track that fails is not retried until the name changes.
    if (lastTrack && *lastTrack == track)
        return;
    lastTrack = track;
    if (!autoPick || track.empty())
        return;
    std::optional<long long> n = episode::episodeNumber(track);
    if (!n)
        return;
    // One listing of the folder serves both tracks.
    const std::vector<std::string> names = episodeFileNames(*n);
    if (!names.empty()) {
        const std::string folder = *defaults.stringForKey("SubtitleFolder");
        const secondtrack::EpisodeChoice choice =
            secondtrack::chooseEpisodeFiles(names, trackRoles(folder));
        const std::string found = path::appendingPathComponent(folder, choice.first);
        if (found != wantedFirstPath())
            loadSubtitle(found, {LoadOrigin::AutoPick, track});
        followEpisodeWithSecond(choice.second, folder);
        return;
    }
    if (cues.empty())
        showHint(noSubtitleFoundHint(track));
}

std::optional<std::string> Controller::wantedFirstPath() const {
    return loading ? std::optional<std::string>(loading->path) : subPath;
}

secondtrack::TrackRoles Controller::trackRoles(const std::string& folder) const {
    secondtrack::TrackRoles roles;
    const auto inFolder = [&folder](const std::string& p) {
        return path::deletingLastPathComponent(p) == folder;
    };
    if (const auto first = wantedFirstPath()) {
        roles.first = lastPathComponent(*first);
        roles.firstHere = inFolder(*first);
    }
    if (const auto second = wantedSecondPath()) {
        roles.second = lastPathComponent(*second);
        roles.secondHere = inFolder(*second);
        roles.secondTag = secondTag;
    }
    return roles;
}

std::string Controller::noSubtitleFoundHint(const std::string& track) {
    return "No subtitle found for \u201c" + isolatedTitle(track) +
           "\u201d \u2014 press O to choose one";
}

std::vector<std::string> Controller::episodeFileNames(long long episodeNumber) const {
    std::vector<std::string> out;
    std::optional<std::string> folder = defaults.stringForKey("SubtitleFolder");
    if (!folder)
        return out;
    auto names = episode::visibleEntries(*folder);
    if (!names)
        return out;
    episode::sortNames(*names);
    const episode::EpisodeMatcher matcher(episodeNumber);
    for (std::string& name : *names) {
        if (!matcher.matches(name))
            continue;
        // Only a regular file (or a link to one) can load: a pipe named like
        // an episode would block the reading, a folder cannot be read.
        struct stat st {};
        const std::string path = path::appendingPathComponent(*folder, name);
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            out.push_back(std::move(name));
    }
    return out;
}

std::optional<std::string> Controller::findEpisodeSubtitle(long long episodeNumber) const {
    const std::vector<std::string> names = episodeFileNames(episodeNumber);
    if (names.empty())
        return std::nullopt;
    return path::appendingPathComponent(*defaults.stringForKey("SubtitleFolder"), names.front());
}

void Controller::applySubtitleFolder(const std::string& path) {
    defaults.setString("SubtitleFolder", path);
    lastTrack.reset();
    showHint("Subtitle folder set: " + lastPathComponent(path));
}

void Controller::menuAutoPick() {
    autoPick = true;
    lastTrack.reset();
    showHint("Episode auto-pick re-enabled");
}

} // namespace caplumina
