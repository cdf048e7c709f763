#pragma once
// A modal alert in the manner of the program's other platforms: the
// program's icon, a bold title, the informative text, an optional text
// accessory and the buttons with the first (the default) on the right.
// exec() answers alertFirstButtonReturn + the index of the chosen button.

#include "platform/Dialogs.h"

#include <QDialog>
#include <vector>

class QLabel;
class QPushButton;

namespace caplumina {

class QtRichTextView;

class QtAlertDialog final : public QDialog {
    Q_OBJECT
public:
    explicit QtAlertDialog(const Alert& alert, QWidget* parent = nullptr);

    /// What closing the window without a button (Escape, the close box) answers.
    long dismissAnswer() const { return dismissAnswer_; }

    QLabel* messageLabel() const { return message_; }
    QLabel* informativeLabel() const { return informative_; }
    QtRichTextView* accessory() const { return accessory_; }
    /// In the alert's order (the first is the default).
    const std::vector<QPushButton*>& buttons() const { return buttons_; }

    /// Runs modally and answers as runModal does.
    long runModal();

private:
    QLabel* message_ = nullptr;
    QLabel* informative_ = nullptr;
    QtRichTextView* accessory_ = nullptr;
    std::vector<QPushButton*> buttons_;
    long dismissAnswer_ = alertFirstButtonReturn;
};

} // namespace caplumina
