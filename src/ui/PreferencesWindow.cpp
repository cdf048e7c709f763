/*
 * Builds the preferences view from a table of labels and ranges, then keeps it and the controller
 * in step. Values travel two ways: syncFromController copies the controller's fields and the
 * stored settings into the view, and each xxxChanged or chooseXxx handler, called back by the
 * view, reads a control or asks the user and passes the result to the controller. The controller
 * is reached through a weak reference, so each handler checks it first. Value labels are computed
 * from what the view reports, so refreshValueLabels has to run after the controls are set.
 */
#include "ui/PreferencesWindow.h"

#include "core/Controller.h"
#include "core/StatusLine.h"
#include "overlay/SubtitlePanel.h"
#include "platform/Defaults.h"
#include "platform/Dialogs.h"
#include "platform/FileChooser.h"
#include "platform/LoginItem.h"
#include "platform/PlayerDirectory.h"
#include "platform/SystemLog.h"
#include "platform/Views.h"
#include "ui/LanguagesRow.h"
#include "ui/PlayerRow.h"

#include <cmath>
#include <cstdio>

namespace caplumina {

namespace {
// Drops the fraction, so 28.9 reads "28". A caller that wants the nearest whole number rounds
// before calling.
std::string integerPart(double v) {
    // Truncation toward zero, as the value labels read.
    return std::to_string(static_cast<long long>(v));
}
} // namespace

// Pure data that touches neither controller nor view. With both options the height is 456 + 36 =
// 492, with neither it is 376, so a row added here needs its height added to these sums as well.
PreferencesContent PreferencesWindow::viewContent(bool playerChoice, bool startAtLogin) {
    PreferencesContent s;
    s.title = "Caplumina Preferences";
    // The player row and its two-line note take the extra height, and so
    // does the check box; the second subtitle's two rows come last.
    // The languages row and its note close the window.
    s.contentSize = {460, (playerChoice ? 456.0 : 376.0) + (startAtLogin ? 36.0 : 0.0)};
    // The first three labels go with the three sliders that follow, in the same order; the last
    // two name the background and folder rows, which have no slider.
    s.rowLabels = {"Text size", "Outline", "Opacity", "Background", "Subtitle folder"};
    s.sliders = {SliderSetup{12, 60, 28, 220, true}, SliderSetup{0, 12, 7, 220, true},
                 SliderSetup{0.2, 1.0, 0.92, 220, true}};
    s.backgroundItems = {"Transparent + outline", "Black band"};
    s.chooseButtonTitle = "Choose\u2026";
    s.folderText = "\u2014";
    s.folderMaxWidth = 200;
    s.valueLabelWidth = 44;
    s.rowSpacing = 14;
    s.columnSpacing = 12;
    // The optional rows are filled in on request and otherwise stay at their defaults. The
    // constructor passes the same two platform answers that syncFromController tests before it
    // touches these rows.
    if (playerChoice)
        s.playerRow = PlayerRowSetup{PlayerRow::kLabel, 220, 276};
    if (startAtLogin)
        s.startAtLoginTitle = "Start at Login";
    s.secondRow = SecondTrackRowSetup{"Second subtitle",
                                      "Second subtitle size",
                                      "Choose\u2026",
                                      "Show",
                                      SliderSetup{0.4, 1.2, 0.8, 220, true},
                                      160};
    s.languagesRow = LanguagesRowSetup{LanguagesRow::kLabel, LanguagesRow::kPlaceholder, 220, 276};
    return s;
}

// The platform services are kept as plain references, so they must outlive this window. The
// initialisers follow the order in which the header declares the members.
PreferencesWindow::PreferencesWindow(Controller& c)
    : controller(c.weak()), fileChooser_(c.platform().fileChooser), players_(c.platform().players),
      loginItem_(c.platform().loginItem), log_(c.platform().log) {
    // The callbacks capture a bare `this`. That holds because the window cannot be copied and owns
    // the view: view_ is declared last, so it is destroyed before the other members the handlers
    // use.
    PreferencesViewActions actions;
    actions.fontChanged = [this] { fontChanged(); };
    actions.strokeChanged = [this] { strokeChanged(); };
    actions.alphaChanged = [this] { alphaChanged(); };
    actions.bgChanged = [this] { bgChanged(); };
    actions.chooseFolder = [this] { chooseFolder(); };
    actions.playerChanged = [this] { playerChanged(); };
    actions.startAtLoginChanged = [this] { startAtLoginChanged(); };
    actions.chooseSecondFile = [this] { chooseSecondFile(); };
    actions.secondSizeChanged = [this] { secondSizeChanged(); };
    actions.secondShownChanged = [this] { secondShownChanged(); };
    actions.languagesChanged = [this] { languagesChanged(); };
    view_ = c.platform().dialogs.createPreferencesView(
        viewContent(players_.hasPlayerChoice(), loginItem_.isAvailable()), std::move(actions));
    // Needs view_ to exist, and replaces the initial slider values from viewContent with the
    // controller's.
    syncFromController();
}

// Does nothing once the controller is gone, leaving the view as it was. It runs at construction
// and again after the second-file dialog.
void PreferencesWindow::syncFromController() {
    Controller* c = controller.get();
    if (!c)
        return;
    // A value beyond a slider's range (a text size of 70 set with the keys)
    // is handed over unchanged; the slider shows its end and the controller
    // keeps its value until the slider moves.
    view_->setSliderValue(PreferenceSlider::Font, c->fontSize);
    view_->setSliderValue(PreferenceSlider::Stroke, c->strokeWidth);
    view_->setSliderValue(PreferenceSlider::Alpha, c->alpha);
    view_->selectBackground(c->bgMode);
    view_->setFolderText(c->defaults.stringForKey("SubtitleFolder").value_or(kNoFolderText));
    if (players_.hasPlayerChoice())
        syncPlayerRow(*c);
    if (loginItem_.isAvailable())
        view_->setStartAtLogin(loginItem_.isEnabled()); // the entry may have been removed by hand
    view_->setSecondFileText(c->secondPath ? lastPathComponent(*c->secondPath) : kNoSecondText);
    view_->setSecondSize(c->secondSizeRatio);
    view_->setSecondShown(c->secondShown);
    const ReadingLanguages chosen =
        storedLanguages(c->defaults.stringForKey(kSubtitleLanguagesKey).value_or(""));
    view_->setLanguagesText(LanguagesRow::text(chosen));
    // These languages come from the stored setting and not from typing, so there are no unknown
    // words to report.
    showLanguagesNote({}, chosen);
    // Comes after the slider and second-size setters, because the labels are read back from the
    // view.
    refreshValueLabels();
}

// The recognised languages are stored even when other words were not understood, so one misspelt
// name does not lose the rest. In that case the field keeps the typed text and the note receives
// the unknown words. The field is rewritten with the language names when everything was
// understood.
void PreferencesWindow::languagesChanged() {
    const LanguagesRow::Parsed typed = LanguagesRow::parse(view_->languagesText());
    if (Controller* c = controller.get())
        c->defaults.setString(kSubtitleLanguagesKey, storedForm(typed.codes));
    // What was not understood stays in the field to be put right.
    if (typed.unknown.empty())
        view_->setLanguagesText(LanguagesRow::text(typed.codes));
    showLanguagesNote(typed.unknown, typed.codes);
}

// Without a controller the locale's languages are passed as an empty list, so the note can still
// be written.
void PreferencesWindow::showLanguagesNote(const std::vector<std::string>& unknown,
                                          const ReadingLanguages& chosen) {
    const Controller* c = controller.get();
    view_->setLanguagesNote(
        LanguagesRow::note(unknown, chosen, c ? c->localeLanguages() : ReadingLanguages()));
}

// The list must be rebuilt before the setting is shown, since showPlayerSetting turns the setting
// into an index into playerItems_. The view gets the same vector, so the index means the same item
// on both sides.
void PreferencesWindow::syncPlayerRow(const Controller& c) {
    // Asked each time the window is shown: players come and go.
    playerItems_ = PlayerRow::items(players_.players());
    view_->setPlayerItems(playerItems_);
    const std::string stored = c.defaults.stringForKey(PlayerRow::kSettingKey).value_or("");
    showPlayerSetting(stored);
    showPlayerNote(stored);
}

// A player that is not running may be missing from the list; its name is then put in the field as
// text, so the stored choice stays visible.
void PreferencesWindow::showPlayerSetting(const std::string& setting) {
    if (const auto item = PlayerRow::itemFor(playerItems_, setting))
        view_->selectPlayer(*item);
    else
        view_->setPlayerText(setting);
}

// Combines three separate things: the setting as stored, the setting this run is using, and the
// player followed at the moment. The first two differ after a change until the program restarts.
void PreferencesWindow::showPlayerNote(const std::string& stored) {
    view_->setPlayerNote(
        PlayerRow::note(stored, players_.playerInUse(), players_.followedPlayer()));
}

void PreferencesWindow::refreshValueLabels() {
    view_->setValueText(PreferenceSlider::Font,
                        integerPart(view_->sliderValue(PreferenceSlider::Font)));
    char buf[32];
    // One decimal place, unlike the other labels: an outline of 7 reads "7.0".
    std::snprintf(buf, sizeof buf, "%.1f", view_->sliderValue(PreferenceSlider::Stroke));
    view_->setValueText(PreferenceSlider::Stroke, buf);
    view_->setValueText(PreferenceSlider::Alpha,
                        integerPart(view_->sliderValue(PreferenceSlider::Alpha) * 100) + "%");
    // Rounded first because a product can fall just below a whole number: 0.57 * 100 gives
    // 56.99999999999999, which integerPart alone would show as 56.
    view_->setSecondSizeText(integerPart(std::round(view_->secondSize() * 100)) + "%");
}

void PreferencesWindow::chooseSecondFile() {
    if (Controller* c = controller.get()) {
        c->openSecondFileDialog();
        // Runs whatever the outcome of the dialog, and refreshes the whole window, including the
        // file name in the second subtitle's row.
        syncFromController();
    }
}

// Passes the value to the controller's setter and writes no setting here, unlike fontChanged,
// which changes the field and the stored value itself.
void PreferencesWindow::secondSizeChanged() {
    if (Controller* c = controller.get())
        c->setSecondSizeRatio(view_->secondSize());
    refreshValueLabels();
}

void PreferencesWindow::secondShownChanged() {
    if (Controller* c = controller.get())
        c->setSecondShown(view_->secondShown());
}

// Updates the live field and the stored "FontSize" from one value so that they agree, then clears
// curText, as the outline and background handlers also do. The label is refreshed even without a
// controller, since it depends on the slider alone.
void PreferencesWindow::fontChanged() {
    if (Controller* c = controller.get()) {
        c->fontSize = view_->sliderValue(PreferenceSlider::Font);
        c->defaults.setDouble("FontSize", c->fontSize);
        c->curText.reset();
    }
    refreshValueLabels();
}

void PreferencesWindow::strokeChanged() {
    if (Controller* c = controller.get()) {
        c->strokeWidth = view_->sliderValue(PreferenceSlider::Stroke);
        c->defaults.setDouble("StrokeWidth", c->strokeWidth);
        c->curText.reset();
    }
    refreshValueLabels();
}

void PreferencesWindow::alphaChanged() {
    if (Controller* c = controller.get()) {
        c->alpha = view_->sliderValue(PreferenceSlider::Alpha);
        c->defaults.setDouble("PanelAlpha", c->alpha);
        // Opacity belongs to the panel's window, so it is applied there directly and curText is
        // left alone.
        c->panel->window().setAlphaValue(c->alpha);
    }
    refreshValueLabels();
}

void PreferencesWindow::bgChanged() {
    if (Controller* c = controller.get()) {
        c->bgMode = view_->selectedBackground();
        c->defaults.setInteger("BGMode", c->bgMode);
        c->curText.reset();
    }
}

void PreferencesWindow::chooseFolder() {
    OpenPanelOptions options;
    options.canChooseFiles = false;
    options.canChooseDirectories = true;
    options.allowsMultipleSelection = false;
    options.title = "Choose Subtitle Folder";
    // The panel starts in the stored folder; the directory is an empty string when none is stored.
    if (Controller* c = controller.get())
        options.directory = c->defaults.stringForKey("SubtitleFolder").value_or("");
    const auto chosen = fileChooser_.runOpenPanel(options);
    // Covers both no result and an empty list, which also keeps front() below from being called on
    // an empty vector.
    if (!chosen || chosen->empty())
        return; // cancelled: nothing changes
    const std::string& folder = chosen->front();
    // The controller is looked up again after the panel returns; the pointer from before it is not
    // reused.
    if (Controller* c = controller.get())
        c->applySubtitleFolder(folder);
    view_->setFolderText(folder);
}

} // namespace caplumina

namespace caplumina {

// Tells apart two results that look alike: no value means the text is not a player name, while an
// empty string is a valid setting that means any player. Typing "org.mpris.MediaPlayer2.mpv"
// stores "mpv"; typing "my player" stores nothing, because a space is not allowed.
void PreferencesWindow::playerChanged() {
    Controller* c = controller.get();
    if (!c || !players_.hasPlayerChoice())
        return;
    const std::string stored = c->defaults.stringForKey(PlayerRow::kSettingKey).value_or("");
    const std::optional<std::string> setting = PlayerRow::settingFromText(view_->playerText());
    if (!setting) {
        showPlayerSetting(stored); // not a player name: the stored one stays
        return;
    }
    // An unchanged name is not written again, but the field is still redrawn below, so a typed
    // long form gives way to the short name.
    if (*setting != stored)
        c->defaults.setString(PlayerRow::kSettingKey, *setting);
    showPlayerSetting(*setting);
    showPlayerNote(*setting);
}

} // namespace caplumina

namespace caplumina {

void PreferencesWindow::startAtLoginChanged() {
    if (!loginItem_.isAvailable())
        return;
    std::string error;
    if (!loginItem_.setEnabled(view_->startAtLogin(), error))
        log_.log("Caplumina: cannot change Start at Login: " + error);
    // Read back after success and failure alike, so the box never relies on what was asked for.
    view_->setStartAtLogin(loginItem_.isEnabled());
}

} // namespace caplumina
