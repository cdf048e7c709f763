#pragma once
// The user-facing texts that depend on the platform: what the program follows
// (the Apple TV app on macOS, an MPRIS player on Linux), where its menu lives
// and what helps when following fails. The platform layer picks the table and
// hands it to the controller; everything else reads it from there.

#include "sync/SyncTexts.h"

#include <optional>
#include <string>
#include <vector>

namespace caplumina {

/// One section of the welcome window: an icon, a bold title and its text.
struct WelcomeSection {
    std::string symbol; // the name of the symbol image drawn as the icon
    std::string title;
    std::string body; // starts with " — ", ends with a line break
};

struct PlatformTexts {
    std::string startHint;        // the status line at launch
    std::string notConnectedHint; // when a calibration point needs a position
    std::string helpItemTitle;    // the menu item that helps the following along
    std::string helpItemHint;     // shown after that item ran (may be empty)
    std::string permissionTitle;  // the alert shown when the player refuses to answer
    std::string permissionText;
    std::string permissionOpenButton;
    std::string aboutText;
    std::string noTrayLog; // written once while the desktop shows no tray; empty: nothing
    std::vector<WelcomeSection> welcome;
    SyncTexts sync;
};

/// The macOS texts.
const PlatformTexts& macTexts();
/// The Linux texts for following the MPRIS player `playerName` ("mpv"), or
/// whichever player plays when there is none.
PlatformTexts linuxTexts(const std::optional<std::string>& playerName);

} // namespace caplumina
