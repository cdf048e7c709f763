// Episode auto-pick: the episode number of a new track name finds the matching
// file in the subtitle folder, which then loads with its saved timing.

#include "core/Controller.h"
#include "core/StatusLine.h"
#include "platform/Defaults.h"
#include "subtitles/EpisodeNames.h"
#include "subtitles/PathRules.h"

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
    if (std::optional<std::string> found = findEpisodeSubtitle(*n)) {
        if (subPath && *found == *subPath)
            return;
        // A file without cues counts as no file at all.
        if (loadSubtitle(*found, false) != LoadResult::noSubtitles)
            return;
    }
    if (cues.empty())
        showHint("No subtitle found for \u201c" + track + "\u201d \u2014 press O to choose one");
}

std::optional<std::string> Controller::findEpisodeSubtitle(long long episodeNumber) const {
    std::optional<std::string> folder = defaults.stringForKey("SubtitleFolder");
    if (!folder)
        return std::nullopt;
    auto names = episode::visibleEntries(*folder);
    if (!names)
        return std::nullopt;
    episode::sortNames(*names);
    const episode::EpisodeMatcher matcher(episodeNumber);
    for (const std::string& name : *names)
        if (matcher.matches(name))
            return path::appendingPathComponent(*folder, name);
    return std::nullopt;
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
