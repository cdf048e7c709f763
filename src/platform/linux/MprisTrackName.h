#pragma once
// The name of a player's current item, from its MPRIS Metadata.

#include <string>
#include <string_view>

namespace caplumina::mpris {

/// "xesam:title" when the player gives one; otherwise the file name of
/// "xesam:url", percent-decoded ("file:///v/Show%20S01E02.mkv" gives
/// "Show S01E02.mkv"), as players publish for files without tags. Empty when
/// neither names anything or the decoded name is not UTF-8; control
/// characters in a file name read as spaces.
std::string trackName(std::string_view title, std::string_view url);

} // namespace caplumina::mpris
