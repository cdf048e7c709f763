#include "platform/qt/QtText.h"

#include "platform/qt/QtOwnFaces.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <map>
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

/// Whether `font` draws its glyphs as pictures (colour emoji in CBDT or sbix
/// tables). Such a face must never be asked for outlines: Qt 6.4 then
/// loses the face's bitmap size, and every later layout in it gets wrong
/// advances (the emoji of a line overlap the text after them).
bool drawsPictures(const QRawFont& font) {
    static std::map<std::pair<QString, QString>, bool> known; // main thread only
    const auto key = std::make_pair(font.familyName(), font.styleName());
    if (const auto it = known.find(key); it != known.end())
        return it->second;
    const bool pictures = !font.fontTable("CBLC").isEmpty() || !font.fontTable("sbix").isEmpty();
    known.emplace(key, pictures);
    return pictures;
}

/// The weight steps (of 100) that the face drawing a run lacks of the one
/// asked for, when that face is bold already: the body text is semibold, so
/// a family whose heaviest face is its bold one (most have only regular and
/// bold) draws a bold run in the same face as the text around it. A face
/// lighter than semibold is left to Qt, which thickens it itself from bold on.
int missingWeightSteps(const QRawFont& font, FontWeight asked) {
    // The face's own weight class (OS/2 usWeightClass): QRawFont::weight()
    // answers the weight asked for, whatever face serves it.
    static std::map<std::pair<QString, QString>, int> known; // main thread only
    const auto key = std::make_pair(font.familyName(), font.styleName());
    auto it = known.find(key);
    if (it == known.end()) {
        const QByteArray os2 = font.fontTable("OS/2");
        const int weight = os2.size() >= 6 ? (static_cast<unsigned char>(os2[4]) << 8) |
                                                 static_cast<unsigned char>(os2[5])
                                           : static_cast<int>(QFont::Normal);
        it = known.emplace(key, weight).first;
    }
    if (it->second < static_cast<int>(QFont::DemiBold))
        return 0;
    const int missing = static_cast<int>(toQtWeight(asked)) - it->second;
    return std::clamp(missing / 100, 0, 4);
}

/// `path` thickened by `width` (half on each side), as FreeType emboldens a
/// face that has no bold of its own: a twenty-fourth of the size a step.
QPainterPath emboldened(const QPainterPath& path, double width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);
    QPainterPath filled = path;
    filled.setFillRule(Qt::WindingFill);
    return filled.united(stroker.createStroke(path));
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
        std::vector<OwnFace> faces;
        const QString s = withOwnFaces(layoutText(run.text), faces);
        QTextLayout::FormatRange fr;
        fr.start = static_cast<int>(all.size());
        fr.length = static_cast<int>(s.size());
        QFont f = toQFont(run.attributes.font.value_or(Font{}));
        if (run.attributes.kerning)
            f.setLetterSpacing(QFont::AbsoluteSpacing, *run.attributes.kerning);
        fr.format.setFont(f);
        int at = 0;
        for (const OwnFace& face : faces) {
            QTextLayout::FormatRange plain = fr, own = fr;
            plain.start = fr.start + at;
            plain.length = face.begin - at;
            if (plain.length > 0)
                formats.push_back(plain);
            QFont e = f;
            e.setFamilies({face.family, f.family()});
            own.format.setFont(e);
            own.start = fr.start + face.begin;
            own.length = face.length;
            formats.push_back(own);
            at = face.begin + face.length;
        }
        if (at < fr.length) {
            QTextLayout::FormatRange rest = fr;
            rest.start = fr.start + at;
            rest.length = fr.length - at;
            formats.push_back(rest);
        }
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
                if (drawsPictures(font)) {
                    run.pictures.push_back(g);
                    continue;
                }
                QPainterPath glyphs;
                for (qsizetype k = 0; k < indexes.size(); ++k)
                    glyphs.addPath(font.pathForGlyph(indexes[k]).translated(positions[k]));
                const Font asked = text.runs[i].attributes.font.value_or(Font{});
                if (const int steps = missingWeightSteps(font, asked.weight); steps > 0)
                    glyphs = emboldened(glyphs, asked.pointSize / 24.0 * steps);
                run.path.addPath(glyphs);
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
        run.pictureOriginY = baseline;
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
    // Composed where Unicode has the letter whole ("e" + U+0302 + U+0301 is
    // "ế"): a face draws its own composed letters better than it stacks marks.
    QString s = QString::fromStdString(utf8).normalized(QString::NormalizationForm_C);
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
