#pragma once
// A non-editable text view for attributed text whose height follows its
// laid-out text, as the welcome window's accessory uses it.

#include "platform/AttributedText.h"
#include "platform/Dialogs.h"

#include <QTextEdit>

class QTextDocument;

namespace caplumina {

/// Replaces the document's content with `text`: fonts, semantic colours from
/// `palette`, paragraph styles and drawn symbol attachments.
void fillTextDocument(QTextDocument& document, const AttributedText& text, const QPalette& palette,
                      double scale);

class QtRichTextView final : public QTextEdit {
    Q_OBJECT
public:
    explicit QtRichTextView(const AlertAccessoryText& content, QWidget* parent = nullptr);

    /// The height of the laid-out text at the view's width.
    double laidOutHeight() const;
};

} // namespace caplumina
