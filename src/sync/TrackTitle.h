#pragma once
// The bound on track titles, applied where a title enters the program: a
// player may publish a title of any length, and the status line lays it out
// on every tick.

#include <cstddef>
#include <string>
#include <string_view>

namespace caplumina {

/// The most characters (code points) of a track title kept.
inline constexpr std::size_t kMaxTitleCharacters = 256;

/// `title` cut after its first kMaxTitleCharacters characters, never inside
/// one: a UTF-8 sequence is kept whole or not at all.
std::string boundedTitle(std::string_view title);

} // namespace caplumina
