/*
 * Lays out the preferences window and passes values between its widgets and its owner. What the
 * user changes is in place first and then reported through an action without arguments, so the
 * handler reads the new value back. Values set by the program go in without a report: the setters
 * block signals or record the text as settled. Sliders hold only integer positions, so the exact
 * values are kept beside them. The constructor builds the rows from top to bottom, and the layout
 * then fixes the window's size.
 */
#include "platform/qt/QtPreferencesView.h"

#include "ui/NameElision.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace caplumina {

namespace {

// Fades the label's current text colour to 55 % opacity. The alpha is set, not multiplied, so a
// second call fades it no further.
void makeSecondary(QLabel& label) {
    QPalette p = label.palette();
    QColor c = p.color(QPalette::WindowText);
    c.setAlphaF(0.55f);
    p.setColor(QPalette::WindowText, c);
    label.setPalette(p);
}

/// `text` shortened to `width` pixels of `label`'s font: whole words left
/// out where that fits, else cut in the middle.
QString elided(const QLabel& label, const QString& text, int width) {
    // The width is measured in the font the label has at the call, so a font must be set before
    // the text.
    const QFontMetrics m = label.fontMetrics();
    const auto fits = [&](const std::string& s) {
        return m.horizontalAdvance(QString::fromStdString(s)) <= width;
    };
    if (const auto words = elidedAtSeparators(text.toStdString(), fits))
        return QString::fromStdString(*words);
    return m.elidedText(text, Qt::ElideMiddle, width);
}

} // namespace

// CustomizeWindowHint drops the default title bar buttons, leaving the title and the close button.
// The actions may be empty; each is tested before it is called.
QtPreferencesView::QtPreferencesView(const PreferencesContent& content,
                                     PreferencesViewActions actions)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::CustomizeWindowHint),
      content_(content), actions_(std::move(actions)) {
    setWindowTitle(QString::fromStdString(content_.title));
    // Not resizable (its layout fixes its size, below); closing only hides it
    // (the window is never deleted on close).

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(int(content_.rowSpacing));
    grid->setHorizontalSpacing(int(content_.columnSpacing));
    // Rows 0 to 2 are the sliders, row 3 the background list and row 4 the folder, so rowLabels
    // must hold its five labels in that order.
    for (int row = 0; row < 5; ++row) {
        auto* l = new QLabel(QString::fromStdString(content_.rowLabels[std::size_t(row)]), this);
        grid->addWidget(l, row, 0, Qt::AlignRight | Qt::AlignVCenter);
    }

    for (std::size_t i = 0; i < 3; ++i) {
        const SliderSetup& s = content_.sliders[i];
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setRange(toPosition(s.minValue), toPosition(s.maxValue));
        slider->setFixedWidth(int(s.width));
        slider->setTracking(s.continuous);
        const int range = slider->maximum() - slider->minimum();
        // At least one position per step: a range of 50 gives 50 / 100 = 0, raised to 1, while a
        // range of 1000 gives 10 for an arrow key and 100 for a page.
        slider->setSingleStep(std::max(1, range / 100));
        slider->setPageStep(std::max(1, range / 10));
        sliders_[i] = slider;
        exact_[i] = std::clamp(s.value, s.minValue, s.maxValue);
        // Set before the signal is connected, so the starting value is not reported as a move by
        // the user.
        slider->setValue(toPosition(exact_[i]));
        const auto which = static_cast<PreferenceSlider>(i);
        connect(slider, &QSlider::valueChanged, this,
                [this, which](int position) { userMoved(which, position); });
        grid->addWidget(slider, int(i), 1);

        auto* value = new QLabel(this);
        value->setFixedWidth(int(content_.valueLabelWidth));
        makeSecondary(*value);
        values_[i] = value;
        grid->addWidget(value, int(i), 2);
    }

    popup_ = new QComboBox(this);
    for (const std::string& item : content_.backgroundItems)
        popup_->addItem(QString::fromStdString(item));
    // activated() comes from a choice by the user, also of the item already shown, and not from
    // setCurrentIndex().
    connect(popup_, &QComboBox::activated, this, [this](int) {
        if (actions_.bgChanged)
            actions_.bgChanged();
    });
    grid->addWidget(popup_, 3, 1, Qt::AlignLeft | Qt::AlignVCenter);

    folder_ = new QLabel(this);
    folder_->setMaximumWidth(int(content_.folderMaxWidth));
    makeSecondary(*folder_);
    choose_ = new QPushButton(QString::fromStdString(content_.chooseButtonTitle), this);
    connect(choose_, &QPushButton::clicked, this, [this] {
        if (actions_.chooseFolder)
            actions_.chooseFolder();
    });
    auto* folderRow = new QHBoxLayout;
    folderRow->setSpacing(8);
    folderRow->addWidget(folder_);
    folderRow->addWidget(choose_);
    folderRow->addStretch(1);
    grid->addLayout(folderRow, 4, 1, 1, 2);
    setFolderText(content_.folderText);
    if (content_.playerRow)
        buildPlayerRow(*grid, 5, *content_.playerRow);
    // With a player row the second track takes rows 6 and 7, the languages 8 and the login box 9;
    // without it they all move up by one.
    int row = content_.playerRow ? 6 : 5;
    buildSecondRows(*grid, row, content_.secondRow);
    row += 2;
    buildLanguagesRow(*grid, row, content_.languagesRow);
    ++row;
    if (content_.startAtLoginTitle) {
        startAtLogin_ = new QCheckBox(QString::fromStdString(*content_.startAtLoginTitle), this);
        // clicked() is not emitted by setChecked(), so only the user's own changes are reported.
        connect(startAtLogin_, &QCheckBox::clicked, this, [this] {
            if (actions_.startAtLoginChanged)
                actions_.startAtLoginChanged();
        });
        grid->addWidget(startAtLogin_, row, 1, 1, 2, Qt::AlignLeft);
    }

    // The grid sits in the middle of the window, both ways.
    auto* across = new QHBoxLayout;
    across->addStretch(1);
    across->addLayout(grid);
    across->addStretch(1);
    auto* outer = new QVBoxLayout(this);
    outer->addStretch(1);
    outer->addLayout(across);
    outer->addStretch(1);
    // As tall as the rows need in this style and font, also when a note or a
    // name set later takes more room: no empty band above them, nothing cut
    // below. The width is the window's own (wider only if the rows need it).
    const QMargins m = outer->contentsMargins();
    // The strut is the least width of the content inside the margins: with a contentSize 480 wide
    // and margins of 10 on each side it is 460, and the window comes out 480 wide.
    outer->addStrut(int(content_.contentSize.width) - m.left() - m.right());
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // Lays out now rather than at the first show, so center() has a real size to work with.
    outer->activate();
}

// Called only when the content has a player row. The player setters and playerText() need the
// widgets made here, while focusPlayerRow() does nothing without them.
void QtPreferencesView::buildPlayerRow(QGridLayout& grid, int row, const PlayerRowSetup& setup) {
    player_ = new QComboBox(this);
    player_->setEditable(true);
    // Typed names are stored, never added to the list.
    player_->setInsertPolicy(QComboBox::NoInsert);
    player_->setFixedWidth(int(setup.comboWidth));
    connect(player_, &QComboBox::activated, this, [this](int) { playerCommitted(); });
    // Return, or leaving the field, commits what was typed.
    connect(player_->lineEdit(), &QLineEdit::editingFinished, this, [this] { playerCommitted(); });

    playerNote_ = new QLabel(this);
    makeSecondary(*playerNote_);
    // 85 % of the label's own size, so 10 points become 8.5. Set before any text comes, as the
    // note is shortened in this font.
    QFont small = playerNote_->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    playerNote_->setFont(small);
    playerNote_->setMaximumWidth(int(setup.noteMaxWidth));

    // The label sits level with the list, the note under the list.
    auto* label = new QLabel(QString::fromStdString(setup.label), this);
    // QLabel centres its text vertically, so a label as tall as the list lines up with it however
    // tall the note gets.
    label->setFixedHeight(player_->sizeHint().height());
    grid.addWidget(label, row, 0, Qt::AlignRight | Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(player_, 0, Qt::AlignLeft);
    column->addWidget(playerNote_, 0, Qt::AlignLeft);
    grid.addLayout(column, row, 1, 1, 2);
}

void QtPreferencesView::buildLanguagesRow(QGridLayout& grid, int row,
                                          const LanguagesRowSetup& setup) {
    languages_ = new QLineEdit(this);
    languages_->setPlaceholderText(QString::fromStdString(setup.placeholder));
    languages_->setFixedWidth(int(setup.fieldWidth));
    // Return, or leaving the field, commits what was typed; leaving it
    // unchanged reports nothing.
    connect(languages_, &QLineEdit::editingFinished, this, [this] {
        // languagesSettled_ is the text last reported or set by the program. Return followed by
        // leaving the field gives two signals with the same text; the second stops here.
        if (languages_->text() == languagesSettled_)
            return;
        // Settled before the action runs, so that a second signal during it, say when a dialog
        // takes the focus, finds nothing new.
        languagesSettled_ = languages_->text();
        if (actions_.languagesChanged)
            actions_.languagesChanged();
    });
    languagesNote_ = new QLabel(this);
    makeSecondary(*languagesNote_);
    QFont small = languagesNote_->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    languagesNote_->setFont(small);
    languagesNote_->setMaximumWidth(int(setup.noteMaxWidth));

    auto* label = new QLabel(QString::fromStdString(setup.label), this);
    label->setFixedHeight(languages_->sizeHint().height());
    grid.addWidget(label, row, 0, Qt::AlignRight | Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(languages_, 0, Qt::AlignLeft);
    column->addWidget(languagesNote_, 0, Qt::AlignLeft);
    grid.addLayout(column, row, 1, 1, 2);
}

void QtPreferencesView::setLanguagesText(const std::string& text) {
    languagesSettled_ = QString::fromStdString(text);
    languages_->setText(languagesSettled_);
}

std::string QtPreferencesView::languagesText() const {
    return languages_->text().toStdString();
}

void QtPreferencesView::setLanguagesNote(const std::string& text) {
    languagesNoteText_ = QString::fromStdString(text);
    languagesNote_->setText(languagesNote_->fontMetrics().elidedText(
        languagesNoteText_, Qt::ElideMiddle, int(content_.languagesRow.noteMaxWidth)));
}

// Fills two rows, `row` for the file and `row + 1` for the size, so the caller moves on by two.
void QtPreferencesView::buildSecondRows(QGridLayout& grid, int row,
                                        const SecondTrackRowSetup& setup) {
    grid.addWidget(new QLabel(QString::fromStdString(setup.label), this), row, 0,
                   Qt::AlignRight | Qt::AlignVCenter);
    secondFile_ = new QLabel(this);
    secondFile_->setMaximumWidth(int(setup.fileMaxWidth));
    makeSecondary(*secondFile_);
    secondChoose_ = new QPushButton(QString::fromStdString(setup.chooseTitle), this);
    connect(secondChoose_, &QPushButton::clicked, this, [this] {
        if (actions_.chooseSecondFile)
            actions_.chooseSecondFile();
    });
    secondShown_ = new QCheckBox(QString::fromStdString(setup.shownTitle), this);
    // toggled() also fires when the program changes the box, so setSecondShown() has to block it.
    connect(secondShown_, &QCheckBox::toggled, this, [this](bool) {
        if (actions_.secondShownChanged)
            actions_.secondShownChanged();
    });
    auto* fileRow = new QHBoxLayout;
    fileRow->setSpacing(8);
    fileRow->addWidget(secondFile_);
    fileRow->addWidget(secondChoose_);
    fileRow->addWidget(secondShown_);
    fileRow->addStretch(1);
    grid.addLayout(fileRow, row, 1, 1, 2);

    grid.addWidget(new QLabel(QString::fromStdString(setup.sizeLabel), this), row + 1, 0,
                   Qt::AlignRight | Qt::AlignVCenter);
    const SliderSetup& s = setup.size;
    secondSize_ = new QSlider(Qt::Horizontal, this);
    secondSize_->setRange(toPosition(s.minValue), toPosition(s.maxValue));
    secondSize_->setFixedWidth(int(s.width));
    secondSize_->setTracking(s.continuous);
    secondExact_ = std::clamp(s.value, s.minValue, s.maxValue);
    secondSize_->setValue(toPosition(secondExact_));
    connect(secondSize_, &QSlider::valueChanged, this, [this](int position) {
        secondExact_ = fromPosition(position);
        if (actions_.secondSizeChanged)
            actions_.secondSizeChanged();
    });
    grid.addWidget(secondSize_, row + 1, 1);
    secondSizeValue_ = new QLabel(this);
    secondSizeValue_->setFixedWidth(int(content_.valueLabelWidth));
    makeSecondary(*secondSizeValue_);
    grid.addWidget(secondSizeValue_, row + 1, 2);
}

void QtPreferencesView::setSecondFileText(const std::string& text) {
    const QString whole = QString::fromStdString(text);
    const QString shown = elided(*secondFile_, whole, int(content_.secondRow.fileMaxWidth));
    secondFile_->setText(shown);
    secondFile_->setToolTip(shown == whole ? QString() : whole);
}

void QtPreferencesView::setSecondSize(double value) {
    const SliderSetup& r = content_.secondRow.size;
    secondExact_ = std::clamp(value, r.minValue, r.maxValue);
    // Without this, valueChanged() would overwrite secondExact_ with the value read back from the
    // position and report the change as the user's.
    const QSignalBlocker quiet(secondSize_);
    secondSize_->setValue(toPosition(secondExact_));
}

void QtPreferencesView::setSecondSizeText(const std::string& text) {
    secondSizeValue_->setText(QString::fromStdString(text));
}

bool QtPreferencesView::secondShown() const {
    return secondShown_->isChecked();
}

void QtPreferencesView::setSecondShown(bool shown) {
    const QSignalBlocker quiet(secondShown_);
    secondShown_->setChecked(shown);
}

void QtPreferencesView::playerCommitted() {
    // Return is seen by the field and then by the list, and leaving the field
    // commits again: a text already reported, or set by the program, is not
    // reported again.
    if (player_->currentText() == playerSettled_)
        return;
    playerSettled_ = player_->currentText();
    if (actions_.playerChanged)
        actions_.playerChanged();
    // The action may have changed the field, for example through setPlayerText(); what it shows
    // now counts as settled.
    playerSettled_ = player_->currentText();
}

// Reached through valueChanged(), which setSliderValue() blocks, so it stands for a move by the
// user. The exact value is replaced before the action runs.
void QtPreferencesView::userMoved(PreferenceSlider s, int position) {
    exact_[index(s)] = fromPosition(position);
    const auto& action = s == PreferenceSlider::Font     ? actions_.fontChanged
                         : s == PreferenceSlider::Stroke ? actions_.strokeChanged
                                                         : actions_.alphaChanged;
    if (action)
        action();
}

// Returns the stored value, not one worked out from the slider, so a value set within the bounds
// comes back unchanged.
double QtPreferencesView::sliderValue(PreferenceSlider s) const {
    return exact_[index(s)];
}

void QtPreferencesView::setSliderValue(PreferenceSlider s, double value) {
    const SliderSetup& r = content_.sliders[index(s)];
    exact_[index(s)] = std::clamp(value, r.minValue, r.maxValue);
    const QSignalBlocker quiet(sliders_[index(s)]);
    sliders_[index(s)]->setValue(toPosition(exact_[index(s)]));
}

void QtPreferencesView::setValueText(PreferenceSlider s, const std::string& text) {
    values_[index(s)]->setText(QString::fromStdString(text));
}

long QtPreferencesView::selectedBackground() const {
    return popup_->currentIndex();
}

void QtPreferencesView::selectBackground(long index) {
    // An index without an item selects nothing, as a stored value out of range does.
    const QSignalBlocker quiet(popup_);
    // The range is checked as a long before the cast to int. With three items 2 selects the last,
    // and 3 or -1 clears the selection.
    popup_->setCurrentIndex(index >= 0 && index < popup_->count() ? int(index) : -1);
}

void QtPreferencesView::setFolderText(const std::string& text) {
    folderText_ = QString::fromStdString(text);
    const QString shown = elided(*folder_, folderText_, int(content_.folderMaxWidth));
    folder_->setText(shown);
    folder_->setToolTip(shown == folderText_ ? QString() : folderText_);
}

void QtPreferencesView::setPlayerItems(const std::vector<std::string>& items) {
    const QSignalBlocker quiet(player_);
    // Saved because clear() empties the field too.
    const QString text = player_->currentText();
    player_->clear();
    for (const std::string& item : items)
        player_->addItem(QString::fromStdString(item));
    // Filling an empty list selects its first item and puts its name in the field. The index is
    // reset before the saved text returns, since setting it rewrites the field.
    player_->setCurrentIndex(-1);
    player_->setEditText(text);
    playerSettled_ = player_->currentText();
}

// An index out of range leaves no item selected and the field empty. The resulting text is
// settled, so leaving the field does not report it.
void QtPreferencesView::selectPlayer(long index) {
    const QSignalBlocker quiet(player_);
    player_->setCurrentIndex(index >= 0 && index < player_->count() ? int(index) : -1);
    playerSettled_ = player_->currentText();
}

void QtPreferencesView::setPlayerText(const std::string& text) {
    const QSignalBlocker quiet(player_);
    // Comes before the text, because setting the index rewrites the field.
    player_->setCurrentIndex(-1);
    player_->setEditText(QString::fromStdString(text));
    playerSettled_ = player_->currentText();
}

std::string QtPreferencesView::playerText() const {
    return player_->currentText().toStdString();
}

void QtPreferencesView::setPlayerNote(const std::string& text) {
    playerNoteText_ = QString::fromStdString(text);
    const int width = int(content_.playerRow ? content_.playerRow->noteMaxWidth : 276);
    // Each line is cut on its own, so a long one loses its middle and the others stay whole.
    QStringList lines = playerNoteText_.split('\n');
    for (QString& line : lines)
        line = playerNote_->fontMetrics().elidedText(line, Qt::ElideMiddle, width);
    const QString shown = lines.join('\n');
    playerNote_->setText(shown);
    playerNote_->setToolTip(shown == playerNoteText_ ? QString() : playerNoteText_);
}

// Selects the whole name, so that typing replaces it. Does nothing when there is no player row.
void QtPreferencesView::focusPlayerRow() {
    if (!player_)
        return;
    player_->setFocus(Qt::OtherFocusReason);
    if (QLineEdit* field = player_->lineEdit())
        field->selectAll();
}

void QtPreferencesView::setStartAtLogin(bool on) {
    if (!startAtLogin_)
        return;
    const QSignalBlocker quiet(startAtLogin_);
    startAtLogin_->setChecked(on);
}

bool QtPreferencesView::startAtLogin() const {
    return startAtLogin_ && startAtLogin_->isChecked();
}

// Centres on the screen under the pointer, else on the primary one, and leaves the window where it
// is without any screen.
void QtPreferencesView::center() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame includes the title bar, and move() places the frame's corner. On an available area
    // of 1920 by 1040 at the origin, a frame of 500 by 400 is centred at (959, 519) and goes to
    // (710, 320).
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

// Also brings back a window closed before, as closing only hides it. show() comes first: a hidden
// window cannot take the focus.
void QtPreferencesView::makeKeyAndOrderFront() {
    show();
    raise();
    activateWindow();
}

} // namespace caplumina
