#pragma once
// Fakes of the menu-bar item, the alerts and the preferences view: they
// record what they were told and answer what the test scripted.

#include "platform/Dialogs.h"
#include "platform/LoginItem.h"
#include "platform/PlayerDirectory.h"
#include "platform/PreferencesView.h"
#include "platform/StatusBar.h"

#include <deque>
#include <set>
#include <string>
#include <vector>

namespace caplumina::test {

/// A preferences view with sliders that keep their values inside their ranges.
class FakePreferencesView final : public PreferencesView {
public:
    FakePreferencesView(PreferencesContent s, PreferencesViewActions a);

    double sliderValue(PreferenceSlider s) const override { return sliders[index(s)]; }
    void setSliderValue(PreferenceSlider s, double v) override;
    void setValueText(PreferenceSlider s, const std::string& t) override { values[index(s)] = t; }
    long selectedBackground() const override { return background; }
    void selectBackground(long i) override { background = i; }
    void setFolderText(const std::string& t) override { folder = t; }
    void setPlayerItems(const std::vector<std::string>& items) override { playerItems = items; }
    void selectPlayer(long i) override;
    void setPlayerText(const std::string& t) override {
        playerSelected = -1;
        player = t;
    }
    std::string playerText() const override { return player; }
    void setPlayerNote(const std::string& t) override { playerNote = t; }
    void focusPlayerRow() override { ++playerFocuses; }
    void setStartAtLogin(bool on) override { loginBox = on; }
    bool startAtLogin() const override { return loginBox; }
    /// The user ticks or clears the "Start at Login" box.
    void clickStartAtLogin() {
        loginBox = !loginBox;
        if (actions.startAtLoginChanged)
            actions.startAtLoginChanged();
    }
    void setSecondFileText(const std::string& t) override { secondFile = t; }
    double secondSize() const override { return secondSizeValue; }
    void setSecondSize(double v) override;
    void setSecondSizeText(const std::string& t) override { secondSizeText = t; }
    bool secondShown() const override { return secondShownValue; }
    void setSecondShown(bool shown) override { secondShownValue = shown; }
    void setLanguagesText(const std::string& t) override { languages = t; }
    std::string languagesText() const override { return languages; }
    void setLanguagesNote(const std::string& t) override { languagesNote = t; }
    /// The user types `text` into the languages field and commits it.
    void typeLanguages(const std::string& text) {
        languages = text;
        if (actions.languagesChanged)
            actions.languagesChanged();
    }
    void center() override { ++centers; }
    void makeKeyAndOrderFront() override {
        visible = true;
        ++orderFronts;
    }
    bool isVisible() const override { return visible; }

    /// The user drags a slider to `v` (clamped like the real control) and the action fires.
    void drag(PreferenceSlider s, double v);
    /// The user picks pop-up item `i`.
    void pick(long i);
    /// The user picks player item `i`, or types `text` and commits it.
    void pickPlayer(long i);
    void typePlayer(const std::string& text);
    /// The user drags the second track's size slider, or clicks its check box.
    void dragSecondSize(double v);
    void clickSecondShown();
    const std::string& valueText(PreferenceSlider s) const { return values[index(s)]; }

    static std::size_t index(PreferenceSlider s) { return static_cast<std::size_t>(s); }

    PreferencesContent content;
    PreferencesViewActions actions;
    std::array<double, 3> sliders{};
    std::array<std::string, 3> values;
    long background = 0;
    std::string folder;
    std::string languages, languagesNote;
    std::vector<std::string> playerItems;
    long playerSelected = -1; // the selected player item, -1 while typed
    std::string player;       // the player field's text
    std::string playerNote;
    std::string secondFile;
    double secondSizeValue = 0;
    std::string secondSizeText;
    bool secondShownValue = false;
    int centers = 0;
    int orderFronts = 0;
    int playerFocuses = 0;
    bool loginBox = false;
    bool visible = false;
};

/// A player directory with a scripted list; `listings` counts the questions.
class FakeLoginItem final : public LoginItem {
public:
    bool isAvailable() const override { return available; }
    bool isEnabled() const override { return enabled; }
    bool setEnabled(bool on, std::string& error) override {
        ++sets;
        if (failure.empty()) {
            enabled = on;
            return true;
        }
        error = failure;
        return false;
    }

    bool available = false; // as a platform without it, unless a test says so
    bool enabled = false;
    std::string failure; // set: every change fails with this reason
    int sets = 0;
};

class FakePlayerDirectory final : public PlayerDirectory {
public:
    bool hasPlayerChoice() const override { return choice; }
    std::vector<std::string> players() override {
        ++listings;
        return running;
    }
    std::string playerInUse() const override { return inUse; }
    std::optional<std::string> followedPlayer() const override { return followed; }

    bool choice = false; // as a platform without a player choice, unless a test says so
    std::vector<std::string> running;
    std::string inUse;
    std::optional<std::string> followed;
    int listings = 0;
};

/// Alerts answered from a queue (the first button when it is empty).
class RecordingDialogs : public Dialogs {
public:
    long runModal(const Alert& alert) override;
    bool hasSymbolImage(const std::string& name, double, FontWeight) const override {
        return !missingSymbols.count(name);
    }
    std::unique_ptr<PreferencesView> createPreferencesView(const PreferencesContent& content,
                                                           PreferencesViewActions actions) override;

    std::vector<Alert> alerts;
    std::deque<long> answers;
    std::set<std::string> missingSymbols;
    std::vector<FakePreferencesView*> preferencesViews; // owned by the caller
};

class FakeStatusItem final : public StatusItem {
public:
    void setImage(const DrawnIcon& i) override { icon = i; }
    void setMenu(const Menu& m) override {
        menu = m;
        ++menuSets;
    }
    void popUpMenu() override { ++popUps; }
    bool isShownInMenuBar() const override { return shown; }

    /// The item at `path` of titles ("Subtitle Timing", "+0.1 s"), or null.
    const MenuItem* find(const std::vector<std::string>& path) const;

    DrawnIcon icon;
    Menu menu;
    int menuSets = 0;
    int popUps = 0;
    bool shown = true;
};

class RecordingStatusBar : public StatusBar {
public:
    std::unique_ptr<StatusItem> createStatusItem(double length) override;
    std::vector<double> lengths;
    std::vector<FakeStatusItem*> items; // owned by the caller
    bool trayAvailable = true;          // what new items answer for isShownInMenuBar
};

} // namespace caplumina::test
