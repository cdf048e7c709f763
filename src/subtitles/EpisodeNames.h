#pragma once
// Text rules of the episode search: the first number in a track name, and
// the ordering, case folding and matching of subtitle file names.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace caplumina::episode {

/// The value of the first run of decimal digits (any script, as the regular
/// expression \d+ finds it); none when there is no run, when the run holds
/// digits other than ASCII 0-9, or when its value passes a signed 64-bit integer.
std::optional<long long> firstNumber(std::string_view track);

/// The episode a track name stands for: the episode of its first season and
/// episode code ("Show.S01E05.mkv", "show s1e5": 5), so that the season is
/// not taken for the episode in the file names players report; none when
/// that episode passes a signed 64-bit integer; without such a code, the
/// first number of the name (`firstNumber`).
std::optional<long long> episodeNumber(std::string_view track);

/// Sorts names by code point after canonical composition (NFC), no locale:
/// for ASCII names that is byte order.
void sortNames(std::vector<std::string>& names);

/// The entries of `folder` by name (files and folders, not recursive), none
/// when it cannot be listed. Hidden entries (a leading ".", as the "._"
/// metadata files macOS writes on shared drives) are left out.
std::optional<std::vector<std::string>> visibleEntries(const std::string& folder);

/// Tests lower-cased names against "s\d{1,2}e0*<n>(\D|$)" (case-insensitive,
/// ICU semantics) and a subtitle file's ending (kSubtitleExtensions).
class EpisodeMatcher {
public:
    explicit EpisodeMatcher(long long episode);
    ~EpisodeMatcher();
    EpisodeMatcher(const EpisodeMatcher&) = delete;
    EpisodeMatcher& operator=(const EpisodeMatcher&) = delete;

    /// True when `name` (as listed) is the subtitle file of the episode.
    bool matches(std::string_view name) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_; // ICU types stay out of this header
};

} // namespace caplumina::episode
