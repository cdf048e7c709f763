#pragma once
// The preferences window on Qt: a fixed-size window with a centred grid of
// labels, sliders with value labels, the background pop-up, the folder row
// and, when asked for, the player row (an editable combo box with a small
// note under it). Qt sliders count integers, so each slider runs in steps of 1/1000 of
// a unit: continuous to the hand, and values set from the program are kept
// exactly until the user moves the slider.

#include "platform/PreferencesView.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace caplumina {

class QtPreferencesView final : public QWidget, public PreferencesView {
    Q_OBJECT
public:
    /// Slider positions per unit of value.
    static constexpr double kStepsPerUnit = 1000;

    QtPreferencesView(const PreferencesContent& content, PreferencesViewActions actions);

    double sliderValue(PreferenceSlider slider) const override;
    void setSliderValue(PreferenceSlider slider, double value) override;
    void setValueText(PreferenceSlider slider, const std::string& text) override;
    long selectedBackground() const override;
    void selectBackground(long index) override;
    void setFolderText(const std::string& text) override;
    void setPlayerItems(const std::vector<std::string>& items) override;
    void selectPlayer(long index) override;
    void setPlayerText(const std::string& text) override;
    std::string playerText() const override;
    void setPlayerNote(const std::string& text) override;
    void focusPlayerRow() override;
    void setStartAtLogin(bool on) override;
    bool startAtLogin() const override;
    void setSecondFileText(const std::string& text) override;
    double secondSize() const override { return secondExact_; }
    void setSecondSize(double value) override;
    void setSecondSizeText(const std::string& text) override;
    bool secondShown() const override;
    void setSecondShown(bool shown) override;
    void setLanguagesText(const std::string& text) override;
    std::string languagesText() const override;
    void setLanguagesNote(const std::string& text) override;
    void center() override;
    void makeKeyAndOrderFront() override;
    bool isVisible() const override { return QWidget::isVisible(); }

    QSlider* slider(PreferenceSlider s) const { return sliders_[index(s)]; }
    QLabel* valueLabel(PreferenceSlider s) const { return values_[index(s)]; }
    QComboBox* backgroundPopup() const { return popup_; }
    QLabel* folderLabel() const { return folder_; }
    QPushButton* chooseButton() const { return choose_; }
    /// The player row's list and note; null without a player row.
    QComboBox* playerCombo() const { return player_; }
    /// The "Start at Login" box; null without one.
    QCheckBox* startAtLoginBox() const { return startAtLogin_; }
    QLabel* playerNote() const { return playerNote_; }
    /// The note's whole text (each line is shown truncated in the middle).
    QString playerNoteText() const { return playerNoteText_; }
    /// The folder label's whole text (it shows it truncated in the middle).
    QString folderText() const { return folderText_; }
    /// The second subtitle's rows.
    QLabel* secondFileLabel() const { return secondFile_; }
    QPushButton* secondChooseButton() const { return secondChoose_; }
    QCheckBox* secondShownBox() const { return secondShown_; }
    QSlider* secondSizeSlider() const { return secondSize_; }
    /// The "Subtitle languages" field and its note.
    QLineEdit* languagesField() const { return languages_; }
    QLabel* languagesNote() const { return languagesNote_; }
    /// The note's whole text (it is shown truncated in the middle).
    QString languagesNoteText() const { return languagesNoteText_; }
    QLabel* secondSizeLabel() const { return secondSizeValue_; }

    static int toPosition(double value) { return int(std::lround(value * kStepsPerUnit)); }
    static double fromPosition(int position) { return position / kStepsPerUnit; }

private:
    static std::size_t index(PreferenceSlider s) { return static_cast<std::size_t>(s); }
    void userMoved(PreferenceSlider s, int position);
    void buildPlayerRow(QGridLayout& grid, int row, const PlayerRowSetup& setup);
    void playerCommitted();
    void buildSecondRows(QGridLayout& grid, int row, const SecondTrackRowSetup& setup);
    void buildLanguagesRow(QGridLayout& grid, int row, const LanguagesRowSetup& setup);

    PreferencesContent content_;
    PreferencesViewActions actions_;
    std::array<QSlider*, 3> sliders_{};
    std::array<QLabel*, 3> values_{};
    std::array<double, 3> exact_{}; // the value the slider stands for
    QComboBox* popup_ = nullptr;
    QLabel* folder_ = nullptr;
    QPushButton* choose_ = nullptr;
    QString folderText_;
    QComboBox* player_ = nullptr;
    QCheckBox* startAtLogin_ = nullptr;
    QLabel* playerNote_ = nullptr;
    QString playerNoteText_;
    QString playerSettled_; // the field's text when last set or reported
    QLabel* secondFile_ = nullptr;
    QPushButton* secondChoose_ = nullptr;
    QCheckBox* secondShown_ = nullptr;
    QSlider* secondSize_ = nullptr;
    QLabel* secondSizeValue_ = nullptr;
    double secondExact_ = 0;
    QLineEdit* languages_ = nullptr;
    QLabel* languagesNote_ = nullptr;
    QString languagesNoteText_;
    QString languagesSettled_; // the field's text when last set or reported
};

} // namespace caplumina
