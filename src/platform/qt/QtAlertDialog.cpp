/*
 * Builds a fixed-size modal dialog from an Alert and turns the way it is closed into a number. The
 * constructor puts an optional icon beside a column of message, informative text, accessory and
 * buttons, and each button closes the dialog with alertFirstButtonReturn plus its index.
 * runModal() shows the dialog and replaces any lower result with `dismissAnswer_`, so its callers
 * see button answers only.
 */
#include "platform/qt/QtAlertDialog.h"

#include "platform/qt/QtRichTextView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace caplumina {

namespace {
constexpr int kTextWidth = 360; // the text column's width without an accessory
constexpr int kIconSize = 64;
} // namespace

QtAlertDialog::QtAlertDialog(const Alert& alert, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Caplumina"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
    setModal(true);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 16);
    outer->setSpacing(16);

    QIcon icon = QApplication::windowIcon();
    if (alert.style == AlertStyle::Critical)
        icon = style()->standardIcon(QStyle::SP_MessageBoxCritical);
    // Without an icon the text column simply starts at the left margin.
    if (!icon.isNull()) {
        auto* iconLabel = new QLabel(this);
        iconLabel->setPixmap(icon.pixmap(kIconSize, kIconSize));
        iconLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        outer->addWidget(iconLabel, 0, Qt::AlignTop);
    }

    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    outer->addLayout(column);

    // The labels widen to match a broad accessory: one 420 wide gives 420, one 200 wide leaves
    // 360.
    const int textWidth =
        alert.accessory ? std::max(kTextWidth, int(alert.accessory->width)) : kTextWidth;

    message_ = new QLabel(QString::fromStdString(alert.messageText), this);
    QFont bold = message_->font();
    bold.setBold(true);
    message_->setFont(bold);
    message_->setWordWrap(true);
    // Left to itself QLabel guesses the format and would render text that looks like HTML as
    // markup.
    message_->setTextFormat(Qt::PlainText);
    message_->setFixedWidth(textWidth);
    column->addWidget(message_);

    if (!alert.informativeText.empty()) {
        informative_ = new QLabel(QString::fromStdString(alert.informativeText), this);
        informative_->setWordWrap(true);
        informative_->setTextFormat(Qt::PlainText);
        informative_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        informative_->setFixedWidth(textWidth);
        column->addWidget(informative_);
    }

    if (alert.accessory) {
        accessory_ = new QtRichTextView(*alert.accessory, this);
        column->addSpacing(4);
        column->addWidget(accessory_);
    }

    column->addSpacing(8);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    std::vector<std::string> titles = alert.buttons;
    if (titles.empty())
        titles.push_back("OK"); // the platform's one default button
    for (std::size_t i = 0; i < titles.size(); ++i) {
        auto* b = new QPushButton(QString::fromStdString(titles[i]), this);
        b->setMinimumWidth(88);
        const long answer = alertFirstButtonReturn + long(i);
        // done() ends exec() with this value: with three buttons, alertFirstButtonReturn plus 0, 1
        // or 2, counted from the right on screen.
        connect(b, &QPushButton::clicked, this, [this, answer] { done(int(answer)); });
        buttons_.push_back(b);
    }
    // The first button, the default, sits on the right.
    for (auto it = buttons_.rbegin(); it != buttons_.rend(); ++it)
        row->addWidget(*it);
    buttons_.front()->setDefault(true);
    buttons_.front()->setFocus();
    column->addLayout(row);

    // Closing without a choice answers like the last button ("Later"),
    // never like the first, which may act.
    dismissAnswer_ = alertFirstButtonReturn + long(titles.size()) - 1;
    // The layout dictates the size, so the dialog fits its text and the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

long QtAlertDialog::runModal() {
    // In front of the video player, although the program has no other windows.
    QTimer::singleShot(0, this, [this] {
        // Runs from exec()'s event loop, when the dialog is already shown and can be raised.
        raise();
        activateWindow();
    });
    const int r = exec();
    // Escape and the close box end exec() with QDialog::Rejected, 0, which is no button's answer.
    return r >= alertFirstButtonReturn ? long(r) : dismissAnswer_;
}

} // namespace caplumina
