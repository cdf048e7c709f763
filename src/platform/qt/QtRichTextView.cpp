/*
 * Turns attributed text into a QTextDocument and sizes a QTextEdit to fit it. fillTextDocument
 * walks the runs in order, converts each run's paragraph style, font and colour with the small
 * helpers, and inserts attachments as images from drawnSymbol. The view's constructor fixes the
 * width first, fills its own document, lays it out and takes the height from the result, which is
 * why the scroll bars can stay off.
 */
#include "platform/qt/QtRichTextView.h"

#include "platform/qt/QtSymbolImages.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <cmath>

namespace caplumina {

namespace {

// An empty family takes the application's font. Pixel sizes are whole numbers, so 12.6 becomes 13.
// The weight passes by number, so FontWeight's values have to lie on Qt's weight scale.
QFont toQFont(const Font& f) {
    QFont q = f.family.empty() ? QApplication::font() : QFont(QString::fromStdString(f.family));
    // Sizes are points of the user interface, which Qt calls pixels.
    q.setPixelSize(int(std::lround(f.pointSize)));
    q.setWeight(QFont::Weight(int(f.weight)));
    return q;
}

QColor semanticColor(SemanticColor c, const QPalette& palette) {
    // The Active group keeps the colour the same whether or not the window has focus.
    QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    if (c == SemanticColor::SecondaryLabel)
        text.setAlphaF(0.55f); // the secondary label: the text colour, half-strength
    return text;
}

QTextBlockFormat blockFormat(const ParagraphStyle& p) {
    QTextBlockFormat b;
    b.setBottomMargin(p.paragraphSpacing);
    // LineDistanceHeight adds to the line's natural height: a spacing of 3 puts 3 more between
    // lines, it does not make them 3 high.
    b.setLineHeight(p.lineSpacing, QTextBlockFormat::LineDistanceHeight);
    // A head indent: wrapped lines start at the indent, the first line at the edge.
    b.setLeftMargin(p.headIndent);
    // With a head indent of 18, the margin moves the whole block to 18 and this -18 brings its
    // first line back to 0.
    b.setTextIndent(-p.headIndent);
    switch (p.alignment) {
    case TextAlignment::Center:
        b.setAlignment(Qt::AlignHCenter);
        break;
    case TextAlignment::Right:
        b.setAlignment(Qt::AlignRight);
        break;
    // AlignAbsolute keeps left as left; without it Qt mirrors the side in right-to-left text.
    case TextAlignment::Left:
        b.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        break;
    // With no alignment set, the text's own direction picks the side.
    case TextAlignment::Natural:
        break;
    }
    return b;
}

QTextCharFormat charFormat(const TextAttributes& a, const QPalette& palette) {
    QTextCharFormat f;
    f.setFont(toQFont(a.font.value_or(Font{})));
    if (a.foreground) {
        f.setForeground(QColor::fromRgbF(float(a.foreground->r), float(a.foreground->g),
                                         float(a.foreground->b), float(a.foreground->a)));
    } else {
        f.setForeground(semanticColor(a.semanticForeground, palette));
    }
    return f;
}

} // namespace

void fillTextDocument(QTextDocument& document, const AttributedText& text, const QPalette& palette,
                      double scale) {
    document.clear();
    QTextCursor cursor(&document);
    bool firstBlock = true;
    for (const AttributedRun& run : text.runs) {
        const QTextBlockFormat block =
            blockFormat(run.attributes.paragraph.value_or(ParagraphStyle{}));
        if (firstBlock) {
            // clear() leaves one empty block, which the first run restyles; inserting a block here
            // would put a blank paragraph on top.
            cursor.setBlockFormat(block);
            firstBlock = false;
        }
        const QTextCharFormat chars = charFormat(run.attributes, palette);
        if (const auto& att = run.attributes.attachment) {
            const QColor colour = semanticColor(SemanticColor::PrimaryLabel, palette);
            if (auto image =
                    drawnSymbol(att->symbolName, att->pointSize, att->weight, colour, scale)) {
                const QUrl name(QStringLiteral("symbol:") +
                                QString::fromStdString(att->symbolName));
                // The image format below refers to the picture by name alone, so the document has
                // to hold it under that name.
                document.addResource(QTextDocument::ImageResource, name, *image);
                QTextImageFormat img;
                img.setName(name.toString());
                // Layout size, not pixels: a 20-point symbol at scale 2 is 40 pixels wide but
                // takes up 20 here.
                img.setWidth(att->pointSize);
                img.setHeight(att->pointSize);
                img.setVerticalAlignment(QTextCharFormat::AlignMiddle);
                img.setToolTip(QString::fromStdString(att->accessibilityDescription));
                cursor.insertImage(img);
            }
            // Reached for an unknown symbol too; such a run adds nothing, not even its text.
            continue;
        }
        // Line breaks end a paragraph; the next one takes this run's style.
        const QStringList lines = QString::fromStdString(run.text).split(QLatin1Char('\n'));
        // A trailing line break leaves an empty last piece: its block is opened, nothing is
        // inserted, and the next run's text continues there.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                cursor.insertBlock(block, chars);
            if (!lines[i].isEmpty())
                cursor.insertText(lines[i], chars);
        }
    }
}

QtRichTextView::QtRichTextView(const AlertAccessoryText& content, QWidget* parent)
    : QTextEdit(parent) {
    setFrameShape(QFrame::NoFrame);
    setReadOnly(!content.editable);
    setTextInteractionFlags(content.selectable ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(content.editable || content.selectable ? Qt::StrongFocus : Qt::NoFocus);
    if (!content.drawsBackground) {
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    }
    // Qt's default margin would shift the text inwards and count towards the measured height.
    document()->setDocumentMargin(0);
    const int width = int(std::lround(content.width));
    resize(width, int(std::lround(content.initialHeight)));
    // Symbols are drawn at two pixels per point or more, even on a screen with ratio 1 or with no
    // screen at all.
    const double scale = QGuiApplication::primaryScreen()
                             ? std::max(2.0, QGuiApplication::primaryScreen()->devicePixelRatio())
                             : 2.0;
    fillTextDocument(*document(), content.text, palette(), scale);
    // Lay the text out completely in the view's width, then take its height.
    document()->setTextWidth(width);
    // The height is rounded up so that the last line is not cut: 83.2 with an extra height of 10
    // gives 84 + 10 = 94.
    setFixedSize(width, int(std::ceil(laidOutHeight())) + int(std::lround(content.extraHeight)));
}

double QtRichTextView::laidOutHeight() const {
    return document()->documentLayout()->documentSize().height();
}

} // namespace caplumina
