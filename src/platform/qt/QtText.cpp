#include "platform/qt/QtText.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>

namespace caplumina {

namespace {

QFont::Weight toQtWeight(FontWeight w) {
    switch (w) {
    case FontWeight::Regular:
        return QFont::Normal;
    case FontWeight::Semibold:
        return QFont::DemiBold;
    case FontWeight::Bold:
        return QFont::Bold;
    case FontWeight::Heavy:
        return QFont::ExtraBold;
    case FontWeight::Black:
        return QFont::Black;
    }
    return QFont::Normal;
}

/// One paragraph (a line of the text as written) laid out on its own, in the
/// base direction of its first strong character, as the Unicode bidi
/// algorithm has it: a Hebrew line ending in "?" puts the "?" at its left end
/// whatever the line before it was.
struct Paragraph {
    std::unique_ptr<QTextLayout> layout;
    int start = 0; // UTF-16 offset of the paragraph in the whole text
};

struct Layout {
    std::vector<Paragraph> paragraphs;
    std::vector<std::pair<int, int>> runRanges; // UTF-16 start and length per run, whole text
};

Qt::Alignment qtAlignment(const AttributedText& text) {
    for (const AttributedRun& run : text.runs) {
        if (!run.attributes.paragraph)
            continue;
        switch (run.attributes.paragraph->alignment) {
        case TextAlignment::Center:
            return Qt::AlignHCenter;
        case TextAlignment::Left:
            return Qt::AlignLeft | Qt::AlignAbsolute;
        case TextAlignment::Right:
            return Qt::AlignRight | Qt::AlignAbsolute;
        case TextAlignment::Natural:
            break;
        }
    }
    return Qt::AlignLeft; // natural: the leading side, right in a right-to-left line
}

Layout makeLayout(const AttributedText& text, bool aligned) {
    Layout out;
    QString all;
    QList<QTextLayout::FormatRange> formats;
    for (const AttributedRun& run : text.runs) {
        const QString s = layoutText(run.text);
        QTextLayout::FormatRange fr;
        fr.start = static_cast<int>(all.size());
        fr.length = static_cast<int>(s.size());
        QFont f = toQFont(run.attributes.font.value_or(Font{}));
        if (run.attributes.kerning)
            f.setLetterSpacing(QFont::AbsoluteSpacing, *run.attributes.kerning);
        fr.format.setFont(f);
        formats.push_back(fr);
        out.runRanges.emplace_back(fr.start, fr.length);
        all += s;
    }
    const QFont first =
        text.runs.empty() ? QFont() : toQFont(text.runs.front().attributes.font.value_or(Font{}));
    const Qt::Alignment align = aligned ? qtAlignment(text) : Qt::Alignment(Qt::AlignLeft);
    int begin = 0;
    for (;;) {
        int end = static_cast<int>(all.indexOf(QChar::LineSeparator, begin));
        if (end < 0)
            end = static_cast<int>(all.size());
        const QString para = all.mid(begin, end - begin);
        Paragraph p;
        p.start = begin;
        p.layout = std::make_unique<QTextLayout>(para, first);
        QList<QTextLayout::FormatRange> own;
        for (const QTextLayout::FormatRange& fr : formats) {
            const int a = std::max(fr.start, begin);
            const int b = std::min(fr.start + fr.length, end);
            if (a < b)
                own.push_back({a - begin, b - a, fr.format});
        }
        p.layout->setFormats(own);
        QTextOption option(align);
        option.setTextDirection(para.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        // Long words and runs of Chinese break where they must, like the platform's wrap.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setUseDesignMetrics(true);
        p.layout->setTextOption(option);
        out.paragraphs.push_back(std::move(p));
        if (end >= all.size())
            break;
        begin = end + 1;
    }
    return out;
}

/// Lays out the lines top-down at `width` (none: unwrapped), paragraph after
/// paragraph. Returns the height.
double layLines(Layout& layout, std::optional<double> width, double& widest) {
    double y = 0;
    widest = 0;
    for (Paragraph& p : layout.paragraphs) {
        QTextLayout& l = *p.layout;
        l.beginLayout();
        for (;;) {
            QTextLine line = l.createLine();
            if (!line.isValid())
                break;
            // An unwrapped line starts at its origin whatever the paragraph says.
            line.setLineWidth(width ? *width : 1e7);
            line.setPosition(QPointF(0, y));
            y += line.height();
            widest = std::max(widest, line.naturalTextWidth());
        }
        l.endLayout();
    }
    return y;
}

TextOutline outline(const AttributedText& text, std::optional<double> width, bool lineOrigin) {
    TextOutline out;
    if (text.runs.empty())
        return out;
    Layout l = makeLayout(text, width.has_value());
    double widest = 0;
    out.height = layLines(l, width, widest);
    out.width = widest;
    // A line's origin is its first baseline; a block's is its top edge.
    const QTextLayout& top = *l.paragraphs.front().layout;
    const double baseline = lineOrigin && top.lineCount() > 0 ? top.lineAt(0).ascent() : 0;
    // Qt's y grows downwards; flipping gives the y-up coordinates of the canvas.
    const QTransform flip(1, 0, 0, -1, 0, baseline);
    for (std::size_t i = 0; i < text.runs.size(); ++i) {
        RunOutline run;
        run.attributes = &text.runs[i].attributes;
        const auto [start, length] = l.runRanges[i];
        for (const Paragraph& p : l.paragraphs) {
            const int a = std::max(start, p.start);
            const int b =
                std::min(start + length, p.start + static_cast<int>(p.layout->text().size()));
            if (a >= b)
                continue;
            for (const QGlyphRun& g : p.layout->glyphRuns(a - p.start, b - a)) {
                const QRawFont font = g.rawFont();
                const auto indexes = g.glyphIndexes();
                const auto positions = g.positions();
                for (qsizetype k = 0; k < indexes.size(); ++k)
                    run.path.addPath(font.pathForGlyph(indexes[k]).translated(positions[k]));
                if (text.runs[i].attributes.underline && !positions.isEmpty()) {
                    // The font's own underline, under the run's glyphs on this line.
                    const QRectF box = g.boundingRect();
                    const double thickness = std::max(1.0, font.lineThickness());
                    run.path.addRect(QRectF(box.left(), positions[0].y() + font.underlinePosition(),
                                            box.width(), thickness));
                }
            }
        }
        run.path = flip.map(run.path);
        out.runs.push_back(std::move(run));
    }
    return out;
}

} // namespace

QFont toQFont(const Font& font) {
    QFont f = font.family.empty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont)
                                  : QFont(QString::fromStdString(font.family));
    // Points of the drawing are logical pixels; Qt's pixel sizes are whole numbers.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pointSize))));
    f.setWeight(toQtWeight(font.weight));
    if (font.condensed)
        f.setStretch(QFont::Condensed);
    f.setItalic(font.italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

QString layoutText(const std::string& utf8) {
    QString s = QString::fromStdString(utf8);
    s.replace(QChar('\n'), QChar::LineSeparator);
    return s;
}

TextOutline lineOutline(const AttributedText& text) {
    AttributedText oneLine = text;
    for (auto& r : oneLine.runs)
        std::replace(r.text.begin(), r.text.end(), '\n', ' ');
    TextOutline out = outline(oneLine, std::nullopt, true);
    // The runs point into the copy; re-point them at the caller's attributes.
    for (std::size_t i = 0; i < out.runs.size(); ++i)
        out.runs[i].attributes = &text.runs[i].attributes;
    return out;
}

TextOutline blockOutline(const AttributedText& text, double width) {
    return outline(text, width, false);
}

Size blockSize(const AttributedText& text, double width) {
    if (text.runs.empty())
        return {};
    Layout l = makeLayout(text, true);
    double widest = 0;
    const double h = layLines(l, width, widest);
    return {widest, h};
}

TextOutline TextOutlineCache::get(const AttributedText& text, std::optional<double> width) {
    constexpr std::size_t kEntries = 4;
    auto repoint = [&text](TextOutline o) {
        for (std::size_t i = 0; i < o.runs.size(); ++i)
            o.runs[i].attributes = &text.runs[i].attributes;
        return o;
    };
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->width == width && it->text == text) {
            Entry e = std::move(*it);
            entries_.erase(it);
            entries_.push_back(std::move(e));
            return repoint(entries_.back().outline);
        }
    }
    if (entries_.size() >= kEntries)
        entries_.erase(entries_.begin());
    entries_.push_back(Entry{text, width, {}});
    Entry& e = entries_.back();
    e.outline = width ? blockOutline(e.text, *width) : lineOutline(e.text);
    return repoint(e.outline);
}

} // namespace caplumina
