#pragma once
// The texts of the menu-bar item's windows and alerts, as the user reads them.

namespace caplumina::ui {

inline constexpr const char* kVersion = "0.1";

inline constexpr const char* kWelcomeTitle = "Welcome to Caplumina";
inline constexpr const char* kWelcomeButton = "Get Started";

inline constexpr const char* kPermissionTitle = "Caplumina can't follow the TV app";
inline constexpr const char* kPermissionText =
    "Automation permission is turned off, so precise sync in windowed playback is "
    "unavailable.\n\nEnable it in System Settings \u203a Privacy & Security \u203a Automation "
    "\u203a Caplumina \u2192 TV.";
inline constexpr const char* kPermissionOpenButton = "Open System Settings";
inline constexpr const char* kPermissionLaterButton = "Later";
inline constexpr const char* kPermissionHint = "Enable Caplumina \u2192 TV in the Automation list";

inline constexpr const char* kAboutTitle = "Caplumina 0.1";
inline constexpr const char* kAboutText =
    "Floating subtitles for the Apple TV app \u2014 auto-synced to playback, even in full "
    "screen.\n\n"
    "Now-playing data comes from the MediaRemote Adapter project "
    "(https://github.com/ungive/mediaremote-adapter), used under its BSD-3-Clause licence.";

/// Written once to the system log when the desktop shows no menu-bar item.
inline constexpr const char* kNoTrayLog =
    "Caplumina: this desktop has no system tray, so there is no menu-bar item; "
    "right-click the subtitle panel to open the Caplumina menu";

} // namespace caplumina::ui
