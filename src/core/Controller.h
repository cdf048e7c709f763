#pragma once
// The one object that owns everything the running program knows: settings,
// the playback source, the cues, the panel and its views, the menu-bar item
// and the timers. Its operations are spread over the subsystems' folders
// (tick and commands here, loading in subtitles/, drawing in overlay/, menus
// and windows in ui/). Main thread only.

#include "core/KeyCommand.h"
#include "core/Platform.h"
#include "core/RenderedText.h"
#include "core/ShownCues.h"
#include "core/StudyState.h"
#include "core/TimeMapping.h"
#include "core/WeakRef.h"
#include "platform/AttributedText.h"
#include "platform/KeyEvent.h"
#include "subtitles/Cue.h"
#include "subtitles/SecondTrack.h"
#include "subtitles/SubtitleRead.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace caplumina {

class SyncSource;
class Timer;
class WakeTimer;
class Label;
class View;
class StatusItem;
class Updater;
class SubtitlePanel;
class SubtitleTextView;
class PanelBackdropView;
class PreferencesWindow;
struct WelcomeSection;
class AudioSyncJob;
struct SyncSnapshot;
struct StudyMenuState;

/// A calibration mark: playback position `v` and the subtitle time `t` shown then.
struct CalPoint {
    double v = 0;
    double t = 0;
    bool operator==(const CalPoint&) const = default;
};

/// A load in flight. Only the newest load started may install its result.
/// Why a file loads, which decides how its outcome is told: chosen by the
/// user (a hint), the launch path (after the start hint, and on standard
/// error when it fails), the file of the last run (quiet; one gone is
/// forgotten), or auto-pick for `track` (a file without cues is a miss).
struct LoadOrigin {
    enum Kind { Chosen, Launch, Restore, AutoPick } kind = Chosen;
    std::string track; // for AutoPick
};

struct PendingLoad {
    std::uint64_t ticket = 0;
    std::string path;
    std::string name;                              // the file name, for the status line
    std::shared_ptr<std::atomic<bool>> superseded; // set once a newer load starts
    std::unique_ptr<Timer> hintTimer;              // brings up "Loading NAME…" after a moment
    bool hintShown = false;
    LoadOrigin origin;
};

/// The user-defaults key of the first track's file, restored at a start
/// without a subtitle path.
inline constexpr const char* kSubtitlePathKey = "SubtitlePath";

/// The style that `render` compares: bgMode, fontSize, strokeWidth, winW, winH, brand.
using RenderStyle = std::tuple<long long, double, double, double, double, bool>;

/// The seven frame-rate presets: the exact quotient of two frame rates and its label.
inline const std::array<std::pair<double, const char*>, 7>& frameRatePresets() {
    static const std::array<std::pair<double, const char*>, 7> presets{{
        {1.0, "1.000 original"},
        {25.0 / 23.976, "1.0427 (23.976\u219225)"},
        {25.0 / 24.0, "1.0417 (24\u219225)"},
        {24.0 / 23.976, "1.0010 (23.976\u219224)"},
        {23.976 / 24.0, "0.9990 (24\u219223.976)"},
        {24.0 / 25.0, "0.9600 (25\u219224)"},
        {23.976 / 25.0, "0.9590 (25\u219223.976)"},
    }};
    return presets;
}

class Controller {
public:
    /// Builds the controller and everything it owns, in the order of launch.
    Controller(Platform& platform, std::optional<std::string> subtitlePath);
    Controller() = delete;
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;
    ~Controller();

    WeakRef<Controller> weak() const { return anchor_.ref(); }
    Platform& platform() const { return platform_; }

    // ---- entry and hints (core/Controller.cpp)
    /// Shows `text` in the status line and keeps it there for 3 seconds.
    void showHint(const std::string& text);
    /// The diagnostic line written every 2 s when "DebugLog" is set.
    std::string diagnosticLine() const;
    /// The quit path of the Escape and "q" keys and the menu: save, cancel, terminate.
    void quit();

    // ---- tick (core/ControllerTick.cpp)
    /// Runs a tick and sets the timer for the next (see TickSchedule.h).
    void tick();
    /// Brings the next tick to the next turn of the event loop: something it
    /// shows changed on the main thread.
    void tickSoon();

    // ---- keys (core/ControllerKeys.cpp)
    bool handleKey(const KeyEvent& event);

    // ---- timing (core/ControllerTiming.cpp)
    void bumpOffset(double step);
    void bumpScale(double step);
    void cycleFPS();
    void markPoint(int n);

    // ---- sync to audio (core/ControllerAudioSync.cpp)
    /// Starts listening to the player, or cancels the listening in progress.
    void syncToAudio();
    void cancelAudioSync();
    /// The tick's part while listening: positions in, progress and answer out.
    void followAudioSync(const SyncSnapshot& snap);
    void menuSyncToAudio();

    // ---- appearance (core/ControllerAppearance.cpp)
    void toggleBG();
    void bumpAlpha(double step);
    void bumpFont(double step);

    // ---- loading and sidecar (subtitles/ControllerLoading.cpp)
    /// Starts reading `path` on the worker and returns; the outcome is
    /// installed, or reported, on the main thread once the read is done,
    /// unless a newer load has started meanwhile. Everything loaded before
    /// stays when it fails, and a file without cues fails too.
    void loadSubtitle(const std::string& path, LoadOrigin origin = {});
    /// The languages the user reads, for telling a short file's encoding:
    /// the preference "Subtitle languages", then the system locale's.
    ReadingLanguages readingLanguages() const;
    /// The system locale's languages that the decoding knows.
    ReadingLanguages localeLanguages() const;
    /// Installs (or reports) what the read of `path` found, in one step.
    void finishLoad(const std::string& path, SubtitleRead read);
    /// The "Loading NAME…" hint of a load that takes longer than a moment.
    void showLoadingHint();
    /// Calls `handler` with the reason once the launch path failed to load
    /// (at once when it already has).
    void onLaunchFailure(std::function<void(const std::string&)> handler);
    void saveCalibration();
    /// Says once per file and run that its timing file cannot exist (its
    /// name would be longer than a folder entry can be).
    void tellTimingNotSaved(const std::string& subtitlePath);

    // ---- auto-pick (subtitles/ControllerAutoPick.cpp)
    void maybeAutoPick(const std::string& track);
    std::optional<std::string> findEpisodeSubtitle(long long episode) const;
    /// The hint when the folder has no usable file for `track`.
    static std::string noSubtitleFoundHint(const std::string& track);
    /// The names of `episode`'s files in the subtitle folder, in its order.
    std::vector<std::string> episodeFileNames(long long episode) const;
    void applySubtitleFolder(const std::string& path);
    void menuAutoPick();
    /// The first track's file as it will be once the load in flight ends.
    std::optional<std::string> wantedFirstPath() const;
    /// What auto-pick keeps of the tracks' files when searching `folder`.
    secondtrack::TrackRoles trackRoles(const std::string& folder) const;

    // ---- choosing a file (subtitles/ControllerFileChoice.cpp)
    /// The open dialog for a subtitle file, titled `title`, in the subtitle
    /// folder: the chosen path, none when cancelled.
    std::optional<std::string> runSubtitleOpenPanel(const std::string& title);
    void openFileDialog();
    /// The manual choice: arm auto-pick, record the playing track, load.
    void chooseSubtitle(const std::string& path);
    /// A later start of the program handed over `path` (a manual choice) or,
    /// without one, asked to see the strip: the strip comes to the front.
    void openFromAnotherStart(const std::optional<std::string>& path);

    // ---- the second track (subtitles/ControllerSecondTrack.cpp)
    /// How a second track's load ends: chosen by the user (the outcome is a
    /// hint; a failure keeps the track that works), restored at start (a
    /// failure forgets the file), or following an episode (quiet; a failure
    /// empties the track).
    enum class SecondLoad { Announce, Restore, Follow };
    /// Starts reading `path` as the second track, with its own extra offset,
    /// on the worker; a newer load or a removal drops it.
    void loadSecondSubtitle(const std::string& path, SecondLoad how = SecondLoad::Announce);
    void finishSecondLoad(const std::string& path, SubtitleRead read, SecondLoad how);
    /// The second track of the last run, with the tag it paired by, read quietly.
    void restoreSecondSubtitle();
    void clearSecondCues();
    void openSecondFileDialog();
    void removeSecondSubtitle();
    void bumpSecondOffset(double step);
    void saveSecondTiming();
    /// After auto-pick chose the first track's file of a new episode in
    /// `folder` (its load may still run): the second track follows to
    /// `paired`, its file of that episode, or empties when it has none.
    void followEpisodeWithSecond(const std::optional<std::string>& paired,
                                 const std::string& folder);
    /// The second track's file as it will be once the load in flight ends.
    std::optional<std::string> wantedSecondPath() const;
    /// Turns drawing the second track on or off, keeping it loaded.
    void setSecondShown(bool shown);
    /// The second track's size as a share of the first's (0.4 to 1.2).
    void setSecondSizeRatio(double ratio);

    // ---- study controls (core/ControllerStudy.cpp)
    /// The mapping in force: offset, scale and the second track's extra offset.
    TimeMapping mapping() const;
    /// Reads the toggles and makes the steering; during construction.
    void startStudy();
    /// Seeks the player to the start of the current line, the previous or the next.
    void replayLine();
    void previousLine();
    void nextLine();
    /// Seeks the player to the start of line `index` of the first track, or
    /// with `second` of the second track's line beside it.
    void seekToLine(std::size_t index, bool second = false);
    void togglePauseAtLineEnd();
    void togglePauseOnSecondTrack();
    void togglePauseWhileHovering();
    void copyLine();
    void toggleCopyBothTracks();
    void toggleCopyEachLine();
    void openLinesWindow();
    /// The study command of a key (see studyKey()).
    void runStudyKey(StudyKey key);
    /// The tick's part: the steering's news, the copy toggle, the list's
    /// highlight and the pause armed for the line's end. `t` is the subtitle
    /// time shown, none without a position.
    void followStudy(const SyncSnapshot& snap, std::optional<double> t);
    /// The pointer came over the panel or left it.
    void studyHoverChanged();
    /// The toggles and what the player allows, for the menu.
    StudyMenuState studyMenuState() const;
    /// Gives the status item the menu again, with the study items as they are now.
    void refreshStatusMenu();

    // ---- panel, render, visibility (overlay/Controller*.cpp)
    void buildPanel();
    /// The text layers of a cue, its runs styled by `spans` (StyleBits), with
    /// the body font at `bodySize` points (a cue set smaller to fit its
    /// screen); `second`, the second track's cue, is drawn above it at its
    /// own share of that size and may be empty.
    std::vector<AttributedText> attributedLayers(const std::string& text, bool brand,
                                                 double bodySize,
                                                 std::span<const StyleSpan> spans = {},
                                                 const std::string& second = {}) const;
    /// The same at the user's `fontSize`, without styles.
    std::vector<AttributedText> attributedLayers(const std::string& text, bool brand) const;
    /// Shows `text` with its spans, at the top of the panel when `top`, and
    /// the second track's `second` above it.
    void render(std::string_view text, bool brand, std::span<const StyleSpan> spans = {},
                bool top = false, std::string_view second = {});
    /// Shows the cues on now: the bottom block on the strip's bottom edge, the
    /// top block hanging from its top edge, the second track's text above the
    /// bottom block; the wordmark (in `shown.bottom`) when `brand`.
    void render(const ShownCues& shown, bool brand);
    /// Places `band` behind a block of text (in band mode; else hides it) and
    /// says what the block and its band or outline cover.
    Rect placeBand(View& band, const Rect& block, double textWidth);
    /// Clears the top block shown beside a bottom one.
    void hideTopBlock();
    void updateFrameVisibility();
    void resize(double dw, double dh);
    /// Moves a panel that no screen shows back onto the nearest one.
    void keepPanelOnScreen();
    /// Brings a panel the user moved or resized partly off the screens back
    /// inside their visible areas.
    void keepPanelInside();
    /// Gives the panel a frame of the program's own choosing.
    void placePanel(const Rect& frame);
    /// The panel's first frame again, on the main screen.
    void resetPanelFrame();
    /// Whether a status hint still holds the status line; starts the hover
    /// hint that waited for a command's hint to run out.
    bool holdsStatusHint();
    /// Tells the panel which of its parts take the pointer: all of it while
    /// hovered, else only what is drawn (text, band, status line).
    void updateInputRegion();

    // ---- menu bar and windows (ui/Controller*.cpp)
    void buildStatusItem();
    void menuOpen();
    void menuOpenSecond();
    void menuRemoveSecond();
    void menuFontUp();
    void menuFontDown();
    void menuToggleBG();
    void menuPrefs();
    void menuCheckUpdates();
    void menuGrantPermission();
    void menuHowTo();
    void menuAbout();
    void menuResetPosition();
    void menuQuit();
    void menuOffsetM5();
    void menuOffsetM1();
    void menuOffsetP1();
    void menuOffsetP5();
    static AttributedText onboardingBody(const std::vector<WelcomeSection>& sections);
    /// What helps the following along: the player row of the preferences
    /// where the user chooses the player, else the system's automation page.
    void openFollowingHelp();
    void showOnboarding();
    void presentPermissionAlert();

    // ---- state, in declaration order (public so that the subsystems and the
    // tests read them as the program's one source of truth)
    Defaults& defaults;
    std::unique_ptr<SyncSource> sync;
    std::vector<Cue> cues;
    std::vector<double> starts;
    CueEnds ends;                    // of `cues`, for the cues on at a time
    std::vector<std::size_t> cuesOn; // the tick's, kept for its capacity
    ShownCuesBuilder shownCues;      // the tick's blocks of text
    std::optional<std::string> subPath;
    SubtitleReader subtitleReader = [](const std::string& path, const ReadingLanguages& languages) {
        return readSubtitle(path, languages);
    }; // runs on the worker
    std::optional<PendingLoad> loading;
    std::uint64_t loadTickets = 0;
    bool autoPick = false;
    double offset = 0;
    double scale = 1.0;
    const std::array<std::pair<double, const char*>, 7>& scalePresets = frameRatePresets();
    int scaleIdx = 0;
    std::map<int, CalPoint> calPoints;
    double fontSize = 28;
    double strokeWidth = 7;
    double alpha = 0.92;
    long long bgMode = 0;
    std::unique_ptr<PreferencesWindow> prefsWindow;
    double hintUntil = 0;
    std::optional<std::string> nextHint;      // shown by the tick once the current hint ends
    std::set<std::string> timingNotSavedTold; // files whose timing cannot be kept beside them
    std::optional<std::string> launchFailure; // why the launch path did not load
    std::function<void(const std::string&)> launchFailureHandler;
    RenderedText curText; // forgetting it brings the next tick forward
    std::vector<StyleSpan> curSpans; // the style of curText
    bool curTop = false;
    std::string curTopText;             // the top block shown beside a bottom one
    std::vector<StyleSpan> curTopSpans; // its style
    std::optional<RenderStyle> curStyle;
    std::optional<std::string> lastTrack;
    std::optional<double> lastShownT;
    double lastShownAt = 0;   // the uptime at which lastShownT was shown
    double lastShownRate = 0; // subtitle seconds per second it moved on at then
    std::unique_ptr<SubtitlePanel> panel;
    std::unique_ptr<SubtitleTextView> label;
    std::unique_ptr<View> band;
    std::unique_ptr<SubtitleTextView> topLabel; // the top block, beside a bottom one
    std::unique_ptr<View> topBand;
    std::unique_ptr<PanelBackdropView> backdrop;
    bool hovering = false;
    bool placingPanel = false;     // placePanel() is setting the frame
    bool hintIsHover = false;      // the hint showing is the hover hint
    bool hoverHintWaiting = false; // the hover hint waits for a command's hint to end
    std::unique_ptr<Label> statusLabel;
    std::vector<Rect> drawnParts; // what render drew besides the status line, panel coordinates
    Rect statusPart;              // the status line's text as last given as a drawn part
    std::unique_ptr<StatusItem> statusItem;
    std::unique_ptr<Updater> updater;
    std::unique_ptr<WakeTimer> timer; // the tick's; none where the platform has no timers
    std::uint64_t ticksRun = 0;
    double winW = 800;
    double winH = 190;
    bool lastPermissionIssue = false;
    std::unique_ptr<Timer> debugTimer;              // the "DebugLog" timer, when enabled
    std::unique_ptr<AudioSyncJob> audioSync;        // the listening in progress
    std::unique_ptr<AudioSyncJob> retiredAudioSync; // cancelled, its thread still ending
    long long audioSyncShownSecond = -1;            // of "Listening… N s"

    // The listening as the tick follows it: its answers applied so far (the
    // last as rate and offset), and how much it had heard when that last
    // grew, at which uptime.
    int audioSyncApplied = 0;
    double audioSyncAppliedScale = 0, audioSyncAppliedOffset = 0;
    double audioSyncHeard = 0;
    double audioSyncHeardGrewAt = 0;

    // The second track: drawn above the first at `secondSizeRatio` of its
    // size, at the first track's subtitle time plus `secondOffset`.
    std::vector<Cue> secondCues;
    std::vector<double> secondStarts;
    CueEnds secondEnds;
    std::vector<std::size_t> secondCuesOn; // the tick's, kept for its capacity
    std::optional<std::string> secondPath;
    std::optional<std::string> secondTag; // the language tag the auto-pick pairs by
    double secondOffset = 0;
    double secondSizeRatio = 0.8;
    bool secondShown = true;
    std::uint64_t secondLoadTicket = 0; // the second track's load that counts
    std::optional<std::string> secondLoadingPath; // the file that load reads
    std::string curSecondText;          // the second track's part of the render cache
    double curSecondRatio = 0;

    StudyState study; // the study controls (core/ControllerStudy.cpp)

private:
    std::uint64_t steer(const SteerOrder& order, bool tell);
    void goToLine(long step);
    void setStudyToggle(const char* key, bool& field, bool on, const char* onHint,
                        const char* offHint);
    std::string lineTextAt(double t) const;
    void armLineEndPause(const SyncSnapshot& snap, double t);
    void refreshLinesRows(bool always = false);

    Platform& platform_;
    WeakAnchor<Controller> anchor_{this};
};

} // namespace caplumina
