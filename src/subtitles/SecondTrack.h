#pragma once
// Naming rules of the second subtitle track: the language tag a file name
// carries, the file of an episode that pairs with the first track's, and the
// second track's own timing file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace caplumina::secondtrack {

/// The language tag before the extension, lower-cased: "Show.S01E05.en.srt"
/// gives "en", "Show.S01E05.zh-Hant.srt" gives "zh-hant". A tag is two ASCII
/// letters, optionally followed by "-" and a two-letter region or a
/// four-letter script. None when the name carries no such tag.
std::optional<std::string> languageTag(std::string_view fileName);

/// The second track's file among `episodeFiles` (the names of one episode's
/// files, in the folder's order), never the first track's `firstName`: the
/// first whose tag is `tag`; without a tag, or when only the first track
/// carries it, the first other file of the episode. None when the episode has
/// no other file.
std::optional<std::string> pairedFile(const std::vector<std::string>& episodeFiles,
                                      std::string_view firstName,
                                      const std::optional<std::string>& tag);

/// What auto-pick knows of the two tracks when a new episode plays: the
/// names of the files they show (or are loading), whether each file is in
/// the folder searched, and the language tag the second track pairs by.
struct TrackRoles {
    std::optional<std::string> first;
    bool firstHere = false;
    std::optional<std::string> second; // none: no second track
    bool secondHere = false;
    std::optional<std::string> secondTag;
};

/// The files of one episode for both tracks, from `episodeFiles` (not empty,
/// in the folder's order). A track's own file stays when it is one of the
/// episode's (the user chose it for this episode); otherwise the first track
/// takes the file named like its own but for the numbers, else the one with
/// its language tag (an untagged file for an untagged track), else one
/// without the second track's tag, else the episode's first file. The second
/// track keeps its roles the same way and then pairs by its tag
/// (pairedFile()); it never takes the first track's file.
struct EpisodeChoice {
    std::string first;
    std::optional<std::string> second;
};
EpisodeChoice chooseEpisodeFiles(const std::vector<std::string>& episodeFiles,
                                 const TrackRoles& roles);

/// The second track's timing file: "<subtitle path>.second.sync.json". It is
/// not the file's own sidecar, whose offset is a first track's whole offset
/// rather than an extra offset over the first track's.
std::string sidecarPathFor(const std::string& subtitlePath);

} // namespace caplumina::secondtrack
