/*
 * Supplies the wording that differs between macOS and Linux: hints, permission alert, about text
 * and welcome sections. Both builders fill the same PlatformTexts structure and share the pieces
 * that describe the bar's keys and mouse use, so a change to a shared piece shows on both. The
 * macOS set is fixed and built once, while the Linux set is built anew on each call around the
 * name of the player, if there is one.
 */
#include "ui/PlatformTexts.h"

#include "ui/UiTexts.h"

namespace caplumina {

namespace {

// Follows directly after either platform's opening words, hence the leading space and dash. The
// keys named here are also described in the welcome sections below, so the two need to change
// together.
constexpr const char* kStartHintTail = " \u2014 click me once, then: "
                                       "\u2190\u2192/,. offset \u00b7 t background \u00b7 \u00b1 "
                                       "font \u00b7 o open";

// The body starts with a space and a dash because it continues the title on the same line, and its
// final line feed ends the section.
const WelcomeSection kMoveSection{
    "arrow.up.and.down.and.arrow.left.and.right", "Move & resize",
    " \u2014 Drag the bar anywhere; drag its edges to resize. Hover shows the outline.\n"};
/// The keys' section: `backgroundKey` as the welcome names it ("t" is the key).
WelcomeSection fineTuneSection(const char* backgroundKey) {
    // The leading std::string makes the + operators concatenate; a literal and a const char*
    // cannot be added to each other.
    return {"keyboard", "Fine-tune",
            std::string(" \u2014 Click the bar once, then \u2190 \u2192 (\u00b10.5 s) \u00b7 , . "
                        "(\u00b10.1 s) \u00b7 + \u2212 text size \u00b7 ") +
                backgroundKey + " background.\n"};
}

const WelcomeSection kStudySection{
    "text.bubble", "Study",
    " \u2014 Click the bar once, then r replays the line \u00b7 p n previous, next line "
    "\u00b7 e pause at each line\u2019s end \u00b7 c copy (C each new line) \u00b7 l list of "
    "lines. Also in the menu \u2192 Study.\n"};

// Leaves t.sync untouched, so the sync status texts keep the defaults of SyncTexts.
PlatformTexts makeMacTexts() {
    PlatformTexts t;
    t.startHint = std::string("\u21c4 Auto-syncing with TV") + kStartHintTail;
    t.notConnectedHint = "Not connected to the TV app \u2014 cannot calibrate";
    t.helpItemTitle = "Grant TV Permission\u2026";
    t.helpItemHint = ui::kPermissionHint;
    t.permissionTitle = ui::kPermissionTitle;
    t.permissionText = ui::kPermissionText;
    t.permissionOpenButton = ui::kPermissionOpenButton;
    t.aboutText = ui::kAboutText;
    t.noTrayLog = ui::kNoTrayLog;
    // U+1D5E6 is the menu's "S" mark, U+201C/U+201D curly quotes.
    t.welcome = {
        {"tv", "Auto-sync",
         " \u2014 Play in the TV app \u2014 Caplumina follows automatically, windowed or full "
         "screen.\n"},
        {"doc.badge.plus", "Load subtitles",
         " \u2014 Drag an .srt/.vtt onto the bar, or \U0001D5E6 menu \u2192 Open Subtitle. Next "
         "episodes load by number.\n"},
        kMoveSection,
        fineTuneSection("T"),
        kStudySection,
        {"lock.shield", "Permission",
         " \u2014 If macOS asks to let Caplumina control \u201cTV\u201d, click Allow.\n"},
    };
    return t;
}

} // namespace

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference.
const PlatformTexts& macTexts() {
    static const PlatformTexts texts = makeMacTexts();
    return texts;
}

PlatformTexts linuxTexts(const std::optional<std::string>& playerName) {
    // An empty name is treated like none, which avoids texts such as "Not connected to " with
    // nothing after it.
    const bool named = playerName && !playerName->empty();
    // Stays empty without a name, so each text below tests named and brings its own generic
    // wording.
    const std::string player = named ? *playerName : std::string();
    PlatformTexts t;
    // Without a name the hint stays as short as the macOS one, within the status line.
    t.startHint =
        "\u21c4 Auto-syncing" + (named ? " with " + player : std::string()) + kStartHintTail;
    t.notConnectedHint = "Not connected to " + (named ? player : std::string("a player")) +
                         " \u2014 cannot calibrate";
    t.helpItemTitle = "Choose Player\u2026";
    t.permissionTitle = "Caplumina can't follow " + (named ? player : std::string("the player"));
    t.permissionText =
        "The media player does not answer over D-Bus, so precise sync is unavailable.\n\n"
        "Check that it publishes MPRIS (mpv needs the mpv-mpris plugin) and choose it in "
        "Preferences \u203a Player.";
    t.permissionOpenButton = "Open Preferences";
    t.aboutText =
        "Floating subtitles for video players on Linux \u2014 auto-synced to mpv, VLC, web "
        "browsers and any other MPRIS player, even in full screen.\n\n"
        "The playback position comes from the player over MPRIS on the session D-Bus.";
    // Controller::buildStatusItem() logs this when the status item is not shown in a menu bar; an
    // empty text would turn the message off.
    t.noTrayLog = "Caplumina: this desktop has no system tray, so there is no tray icon; "
                  "right-click the subtitle panel to open the Caplumina menu";
    t.welcome = {
        {"tv", "Auto-sync",
         " \u2014 Play a video in " + (named ? player : std::string("mpv, VLC or a web browser")) +
             " \u2014 Caplumina follows automatically, windowed or full screen.\n"},
        {"doc.badge.plus", "Load subtitles",
         " \u2014 Drag an .srt, .vtt or .ass file onto the bar, or tray menu \u2192 Open "
         "Subtitle (no tray? right-click the bar). Next episodes load by number.\n"},
        kMoveSection,
        fineTuneSection("t"),
        kStudySection,
        {"play.circle", "Player",
         " \u2014 Preferences \u2192 Player chooses the player to follow; mpv needs the "
         "mpv-mpris plugin.\n"},
    };

    // A reference into t, so the assignments below fill the structure that is returned.
    SyncTexts& s = t.sync;
    s.connecting = "Connecting to " + (named ? player : std::string("the media player")) + "\u2026";
    s.cannotRead = "Cannot reach the media player over D-Bus";
    s.permissionNeeded = s.cannotRead; // a player never refuses a caller of the same session
    // The two cases are whole sentences, because the generic one cannot be made by swapping in
    // another name.
    s.notPlaying = named ? player + " is not playing" : std::string("No player is playing");
    s.helperMissing = "Sync helper caplumina-nowplaying is missing from the installation";
    s.noPosition =
        (named ? player : std::string("The player")) + " reports no playback position yet";
    // Starts with a space and a dash, as it is meant to be appended to another text.
    s.waitingSuffix = " \u2014 waiting for " + (named ? player : std::string("a player"));
    // TVSync::pollOnce() falls back on its configured unnamedPlayer when the runner has no target
    // name; this value would then read "The player is not answering", hence the capital letter.
    s.unnamedPlayer = "The player";
    return t;
}

} // namespace caplumina
