#pragma once
// Attributed text on Qt: fonts, one-line and wrapped block layouts and the
// glyph outlines of each run. Measuring and drawing both go through here, so
// what TextMeasure reports is what the canvas paints.

#include "platform/AttributedText.h"
#include "platform/Geometry.h"

#include <QFont>
#include <QGlyphRun>
#include <QPainterPath>
#include <QString>
#include <optional>
#include <vector>

namespace caplumina {

/// The Qt font for `font` (sizes are points, one point one logical pixel).
QFont toQFont(const Font& font);

/// Run text as Qt lays it out: line feeds become line separators.
QString layoutText(const std::string& utf8);

/// One run's glyph outlines with its attributes, in the y-up coordinates of
/// the layout: a line's origin at (0, 0), or a block's top-left at (0, 0)
/// with lines going down to negative y.
/// Glyphs that are pictures rather than outlines (colour emoji) are kept
/// as glyph runs in the layout's own y-down coordinates: drawn as they are
/// with the fill, left out of strokes and clips.
struct RunOutline {
    QPainterPath path;
    const TextAttributes* attributes = nullptr;
    std::vector<QGlyphRun> pictures; // positions y-down, from the layout's origin
    double pictureOriginY = 0;       // where the layout's origin lies in `path`'s y-up space
};

struct TextOutline {
    std::vector<RunOutline> runs;
    double width = 0;  // widest line's advance
    double height = 0; // sum of the line heights
};

/// `text` as one unwrapped line, its origin at the start of the first baseline.
TextOutline lineOutline(const AttributedText& text);
/// `text` as a block wrapped at `width`, aligned by its paragraph style.
TextOutline blockOutline(const AttributedText& text, double width);
/// Only the size of the block, without building outlines.
Size blockSize(const AttributedText& text, double width);

/// The outlines of the last few texts a view drew: the wordmark is redrawn
/// twenty times a second from the same text, so it is laid out once.
class TextOutlineCache {
public:
    /// As lineOutline(text), or blockOutline(text, *width) with a width.
    TextOutline get(const AttributedText& text, std::optional<double> width);

private:
    struct Entry {
        AttributedText text;
        std::optional<double> width;
        TextOutline outline; // attributes point into `text`
    };
    std::vector<Entry> entries_; // most recent last
};

} // namespace caplumina
