#pragma once
// The two scripts the poller sends to the TV app, byte for byte: lines joined
// by a single line feed, no final line feed, four spaces per level.

#include <string_view>

namespace caplumina {

/// Asks the TV app for "state|position|name", "off" when it is not running,
/// or "err|number" when it fails.
inline constexpr std::string_view kPollScript =
    "if application \"TV\" is running then\n"
    "    tell application \"TV\"\n"
    "        try\n"
    "            set p to player position\n"
    "            set s to (player state is playing)\n"
    "            set n to \"\"\n"
    "            try\n"
    "                set n to name of current track\n"
    "            end try\n"
    "            return (s as text) & \"|\" & (p as text) & \"|\" & n\n"
    "        on error errm number errn\n"
    "            return \"err|\" & (errn as text)\n"
    "        end try\n"
    "    end tell\n"
    "else\n"
    "    return \"off\"\n"
    "end if";

/// Sends the TV app one harmless event, so that the system asks the user for
/// automation consent.
inline constexpr std::string_view kConsentScript =
    "with timeout of 120 seconds\n"
    "    tell application \"TV\" to get player state\n"
    "end timeout";

} // namespace caplumina
