#pragma once
// The status texts of the playback sources that name the followed player.
// The defaults are the macOS texts; another platform hands its own table in
// through the sources' configurations.

#include <string>

namespace caplumina {

inline constexpr const char* kTVConnecting = "Connecting to the TV app\u2026";
inline constexpr const char* kTVPermissionNeeded =
    "Automation permission needed \u2014 System Settings \u203a Privacy & Security \u203a "
    "Automation \u203a Caplumina \u2192 enable TV";
inline constexpr const char* kTVNotPlaying = "TV app is not playing";
inline constexpr const char* kTVCannotRead = "Cannot read the TV app (check Automation permission)";
inline constexpr const char* kMRHelperMissing = "Sync helper is missing from the app bundle";
inline constexpr const char* kMRNoPosition = "TV app reports no playback position yet";
inline constexpr const char* kMRWaitingSuffix = " \u2014 waiting for the TV app";

struct SyncTexts {
    std::string connecting = kTVConnecting;             // the poller before its first answer
    std::string permissionNeeded = kTVPermissionNeeded; // the player refused to be asked
    std::string notPlaying = kTVNotPlaying;             // the player is closed or idle
    std::string cannotRead = kTVCannotRead;             // the player's answers are unreadable
    std::string helperMissing = kMRHelperMissing;       // the now-playing helper is not installed
    std::string noPosition = kMRNoPosition;             // the player plays without a position
    std::string waitingSuffix = kMRWaitingSuffix;       // after "Active player is X"
    std::string unnamedPlayer = "TV app"; // in "… is not answering" when the runner names none
};

} // namespace caplumina
