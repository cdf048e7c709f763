#pragma once
// The preferences window as the platform shows it: a grid of labelled
// sliders with value labels, a pop-up, a folder row and, where the platform
// lets the user choose the player, a player row (an editable list with a
// note line under it). The core's
// PreferencesWindow decides every text, range and value; the view shows
// them and reports the user's changes.

#include "platform/Geometry.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace caplumina {

/// The three sliders of the window, in row order.
enum class PreferenceSlider { Font = 0, Stroke = 1, Alpha = 2 };

struct SliderSetup {
    double minValue = 0;
    double maxValue = 1;
    double value = 0;
    double width = 220;
    bool continuous = true; // reports while dragged
};

/// The player row, below the folder row.
struct PlayerRowSetup {
    std::string label;         // first column
    double comboWidth = 220;   // the editable list
    double noteMaxWidth = 276; // each note line truncates in the middle beyond this
};

/// The second subtitle's rows, below the others: its file with a button to
/// choose one and a box to show or hide it, then its size as a share of the
/// first track's.
struct SecondTrackRowSetup {
    std::string label;     // "Second subtitle"
    std::string sizeLabel; // "Second subtitle size"
    std::string chooseTitle;
    std::string shownTitle; // the check box
    SliderSetup size;       // a share of the first track's size
    double fileMaxWidth = 150;
};

/// The "Subtitle languages" row, last: a text field and a note under it.
struct LanguagesRowSetup {
    std::string label;
    std::string placeholder; // shown while the field is empty
    double fieldWidth = 220;
    double noteMaxWidth = 276; // the note truncates in the middle beyond this
};

/// Everything the view is built from.
struct PreferencesContent {
    std::string title;
    Size contentSize;
    std::array<std::string, 5> rowLabels; // first column, top to bottom
    std::array<SliderSetup, 3> sliders;   // indexed by PreferenceSlider
    std::vector<std::string> backgroundItems;
    std::string chooseButtonTitle;
    std::string folderText;
    double folderMaxWidth = 200; // the folder label truncates in the middle beyond this
    double valueLabelWidth = 44;
    double rowSpacing = 14;
    double columnSpacing = 12;
    std::optional<PlayerRowSetup> playerRow;      // none: the window has no player row
    std::optional<std::string> startAtLoginTitle; // the check box's title; none: no box
    SecondTrackRowSetup secondRow;
    LanguagesRowSetup languagesRow;
};

/// What the user did; each handler reads the control's new value back from the view.
struct PreferencesViewActions {
    std::function<void()> fontChanged;
    std::function<void()> strokeChanged;
    std::function<void()> alphaChanged;
    std::function<void()> bgChanged;
    std::function<void()> chooseFolder;
    /// An item of the player list was chosen, or typed text was committed
    /// (Return or leaving the field).
    std::function<void()> playerChanged;
    /// The "Start at Login" box was ticked or cleared.
    std::function<void()> startAtLoginChanged;
    std::function<void()> chooseSecondFile;
    std::function<void()> secondSizeChanged;
    std::function<void()> secondShownChanged;
    /// The languages field's text was committed (Return or leaving the field).
    std::function<void()> languagesChanged;
};

class PreferencesView {
public:
    virtual ~PreferencesView() = default;
    /// The slider's value, inside its range.
    virtual double sliderValue(PreferenceSlider slider) const = 0;
    /// Sets the slider without reporting a change; values outside the range
    /// put it at the nearer end.
    virtual void setSliderValue(PreferenceSlider slider, double value) = 0;
    virtual void setValueText(PreferenceSlider slider, const std::string& text) = 0;
    virtual long selectedBackground() const = 0;
    virtual void selectBackground(long index) = 0;
    virtual void setFolderText(const std::string& text) = 0;

    // The player row; without one (no PlayerRowSetup) these are never called.
    /// Replaces the list's items, without reporting a change.
    virtual void setPlayerItems(const std::vector<std::string>& items) = 0;
    /// Selects item `index` (its text fills the field), without reporting a change.
    virtual void selectPlayer(long index) = 0;
    /// Puts `text` into the field with no item selected, without reporting a change.
    virtual void setPlayerText(const std::string& text) = 0;
    /// The field's text: the chosen item's or what was typed.
    virtual std::string playerText() const = 0;
    /// The note under the list; lines are separated by '\n'.
    virtual void setPlayerNote(const std::string& text) = 0;
    /// Gives the player field the keyboard, with its text selected.
    virtual void focusPlayerRow() = 0;
    // The "Start at Login" box; without one (no title) these are never called.
    /// Ticks or clears the box, without reporting a change.
    virtual void setStartAtLogin(bool on) = 0;
    virtual bool startAtLogin() const = 0;
    // The second subtitle's rows.
    virtual void setSecondFileText(const std::string& text) = 0;
    /// The size slider's value, inside its range.
    virtual double secondSize() const = 0;
    /// Sets the size slider (clamped to its range) without reporting a change.
    virtual void setSecondSize(double value) = 0;
    virtual void setSecondSizeText(const std::string& text) = 0;
    virtual bool secondShown() const = 0;
    /// Sets the check box without reporting a change.
    virtual void setSecondShown(bool shown) = 0;

    // The "Subtitle languages" row.
    /// Puts `text` into the field without reporting a change.
    virtual void setLanguagesText(const std::string& text) = 0;
    virtual std::string languagesText() const = 0;
    virtual void setLanguagesNote(const std::string& text) = 0;

    /// Centres the window on the screen.
    virtual void center() = 0;
    /// Shows the window in front and gives it the keyboard.
    virtual void makeKeyAndOrderFront() = 0;
    /// Closing only hides the window; this reads whether it is on screen.
    virtual bool isVisible() const = 0;
};

} // namespace caplumina
