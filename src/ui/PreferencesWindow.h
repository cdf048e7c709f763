#pragma once
// The preferences window: text size, outline, opacity, background style, the
// subtitle folder and, where the platform lets the user choose it, the player
// to follow. It changes the controller's fields and settings live,
// holds the controller weakly (the controller owns the window) and drives a
// platform view that only shows what it is told.

#include "core/WeakRef.h"
#include "platform/PreferencesView.h"
#include "subtitles/ReadingLanguages.h"

#include <memory>
#include <string>
#include <vector>

namespace caplumina {

class Controller;
class FileChooser;
class PlayerDirectory;
class LoginItem;
class SystemLog;

class PreferencesWindow {
public:
    /// Builds the hidden window for `controller` and fills it from the controller.
    explicit PreferencesWindow(Controller& controller);
    PreferencesWindow() = delete;
    PreferencesWindow(const PreferencesWindow&) = delete;
    PreferencesWindow& operator=(const PreferencesWindow&) = delete;

    /// The texts, ranges and initial values the view is built from; with a
    /// player row when `playerChoice`, a "Start at Login" box when `startAtLogin`.
    static PreferencesContent viewContent(bool playerChoice, bool startAtLogin = false);
    /// The folder label's text while no folder is stored.
    static constexpr const char* kNoFolderText = "not set \u2014 open a subtitle once";

    /// Sets every control from the controller's current values.
    void syncFromController();
    /// Writes the three value labels from the sliders' values.
    void refreshValueLabels();

    void fontChanged();
    void strokeChanged();
    void alphaChanged();
    void bgChanged();
    void chooseFolder();
    /// Stores the player named in the player field as "PlayerName", or puts
    /// the stored one back when the field holds no player name.
    void playerChanged();
    /// Starts the program at login, or stops doing so, as the box says; when
    /// that fails the box shows what is true and the log says why.
    void startAtLoginChanged();
    void chooseSecondFile();
    void secondSizeChanged();
    void secondShownChanged();
    /// The second subtitle's file row: its name, or how to open one.
    static constexpr const char* kNoSecondText = "none \u2014 Shift+O opens one";
    /// Stores the languages the field names under "SubtitleLanguages"; the
    /// field then shows them by name, or as typed while some are not known.
    void languagesChanged();

    PreferencesView& view() const { return *view_; }

    WeakRef<Controller> controller;

private:
    /// Lists the players on the bus and shows the stored setting and the note.
    void syncPlayerRow(const Controller& c);
    /// Shows `setting` in the field: its item when listed, else as typed.
    void showPlayerSetting(const std::string& setting);
    void showPlayerNote(const std::string& stored);
    void showLanguagesNote(const std::vector<std::string>& unknown, const ReadingLanguages& chosen);

    FileChooser& fileChooser_;
    PlayerDirectory& players_;
    LoginItem& loginItem_;
    SystemLog& log_;
    std::vector<std::string> playerItems_;
    std::unique_ptr<PreferencesView> view_;
};

} // namespace caplumina
