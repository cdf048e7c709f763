#pragma once
// The one object that owns everything the running program knows: settings,
// the playback source, the cues, the panel and its views, the menu-bar item
// and the timers. Its operations are spread over the subsystems' folders
// (tick and commands here, loading in subtitles/, drawing in overlay/, menus
// and windows in ui/). Main thread only.

#include "core/Platform.h"
#include "core/WeakRef.h"
#include "platform/AttributedText.h"
#include "platform/KeyEvent.h"
#include "subtitles/Cue.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace caplumina {

class SyncSource;
class Timer;
class Label;
class View;
class StatusItem;
class Updater;
class SubtitlePanel;
class SubtitleTextView;
class PanelBackdropView;
class PreferencesWindow;
class AudioSyncJob;
struct SyncSnapshot;

/// A calibration mark: playback position `v` and the subtitle time `t` shown then.
struct CalPoint {
    double v = 0;
    double t = 0;
    bool operator==(const CalPoint&) const = default;
};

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
    void tick();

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
    void loadSubtitle(const std::string& path);
    void saveCalibration();

    // ---- auto-pick (subtitles/ControllerAutoPick.cpp)
    void maybeAutoPick(const std::string& track);
    std::optional<std::string> findEpisodeSubtitle(long long episode) const;
    void applySubtitleFolder(const std::string& path);
    void menuAutoPick();

    // ---- choosing a file (subtitles/ControllerFileChoice.cpp)
    void openFileDialog();
    /// The manual choice: arm auto-pick, record the playing track, load.
    void chooseSubtitle(const std::string& path);

    // ---- panel, render, visibility (overlay/Controller*.cpp)
    void buildPanel();
    std::vector<AttributedText> attributedLayers(const std::string& text, bool brand) const;
    void render(const std::string& text, bool brand);
    void updateFrameVisibility();
    void resize(double dw, double dh);

    // ---- menu bar and windows (ui/Controller*.cpp)
    void buildStatusItem();
    void menuOpen();
    void menuFontUp();
    void menuFontDown();
    void menuToggleBG();
    void menuPrefs();
    void menuCheckUpdates();
    void menuGrantPermission();
    void menuHowTo();
    void menuAbout();
    void menuQuit();
    void menuOffsetM5();
    void menuOffsetM1();
    void menuOffsetP1();
    void menuOffsetP5();
    static AttributedText onboardingBody();
    void showOnboarding();
    void presentPermissionAlert();

    // ---- state, in declaration order (public so that the subsystems and the
    // tests read them as the program's one source of truth)
    Defaults& defaults;
    std::unique_ptr<SyncSource> sync;
    std::vector<Cue> cues;
    std::vector<double> starts;
    std::optional<std::string> subPath;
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
    std::optional<std::string> curText;
    std::optional<RenderStyle> curStyle;
    std::optional<std::string> lastTrack;
    std::optional<double> lastShownT;
    std::unique_ptr<SubtitlePanel> panel;
    std::unique_ptr<SubtitleTextView> label;
    std::unique_ptr<View> band;
    std::unique_ptr<PanelBackdropView> backdrop;
    bool hovering = false;
    std::unique_ptr<Label> statusLabel;
    std::unique_ptr<StatusItem> statusItem;
    std::unique_ptr<Updater> updater;
    std::unique_ptr<Timer> timer;
    double winW = 800;
    double winH = 190;
    bool lastPermissionIssue = false;
    std::unique_ptr<Timer> debugTimer;              // the "DebugLog" timer, when enabled
    std::unique_ptr<AudioSyncJob> audioSync;        // the listening in progress
    std::unique_ptr<AudioSyncJob> retiredAudioSync; // cancelled, its thread still ending
    long long audioSyncShownSecond = -1;            // of "Listening… N s"

private:
    Platform& platform_;
    WeakAnchor<Controller> anchor_{this};
};

} // namespace caplumina
