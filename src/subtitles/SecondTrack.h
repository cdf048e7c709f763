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

/// The second track's timing file: "<subtitle path>.second.sync.json". It is
/// not the file's own sidecar, whose offset is a first track's whole offset
/// rather than an extra offset over the first track's.
std::string sidecarPathFor(const std::string& subtitlePath);

} // namespace caplumina::secondtrack
