#pragma once
// Reading the poll script's reply.

#include <optional>
#include <string>
#include <string_view>

namespace caplumina {

/// A usable reply: the player state, its position and the current track.
struct PollReply {
    bool playing = false;
    double position = 0;
    std::string name;
    bool operator==(const PollReply&) const = default;
};

/// Reads "state|position|name" (already trimmed by the runner). None for an
/// empty reply, "off", anything starting with "err", fewer than three pieces,
/// or a position that is not one whole finite number in the C locale ("," is
/// read as the decimal mark). The name may itself contain "|"; it is cut to
/// kMaxTitleCharacters (see TrackTitle.h). Only "true" exactly means playing.
std::optional<PollReply> parsePollReply(std::string_view out);

/// The position piece as a number: spaces and tabs trimmed, "," read as ".",
/// the whole text one C-locale number; none otherwise.
std::optional<double> parsePosition(std::string_view piece);

} // namespace caplumina
