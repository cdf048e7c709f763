#pragma once
// The drawing surface a view paints on: paths, fills and strokes, text lines in
// fill, stroke and clip modes, gradients, blurred shadows and blend modes.
// Coordinates are points in the view's bounds, origin bottom-left, y up.
// The graphics state (colours, line width and join, shadow, blend mode, text
// mode and position, clip) is saved and restored as a whole.

#include "platform/AttributedText.h"
#include "platform/Color.h"
#include "platform/Geometry.h"

#include <memory>
#include <vector>

namespace caplumina {

enum class TextDrawingMode {
    Fill = 0,   // paint the glyphs with the fill colour
    Stroke = 1, // stroke the glyph outlines with the stroke colour and line width
    Clip = 7,   // intersect the clip with the glyph outlines; paints nothing
};

enum class BlendMode {
    Normal = 0,
    PlusLighter = 27, // source and destination added, clamped at white
};

enum class LineJoin { Miter = 0, Round = 1, Bevel = 2 };

struct GradientStop {
    double location = 0; // 0 at the start point, 1 at the end point
    Color color;
    bool operator==(const GradientStop&) const = default;
};

/// A polygonal path: straight segments through `points`, closed or open.
struct Path {
    std::vector<Point> points;
    bool closed = false;
    bool operator==(const Path&) const = default;
};

/// Drawing kept offscreen to be painted again by later draws (see
/// `Canvas::beginPicture`). Only the kind of canvas that made it can paint it.
class CanvasPicture {
public:
    virtual ~CanvasPicture() = default;
};

class Canvas {
public:
    virtual ~Canvas() = default;

    virtual void save() = 0;
    virtual void restore() = 0;

    virtual void setFillColor(const Color& color) = 0;
    virtual void setStrokeColor(const Color& color) = 0;
    virtual void setLineWidth(double width) = 0;
    virtual void setLineJoin(LineJoin join) = 0;
    /// A shadow under everything drawn next: offset in points (y up), blur radius, colour.
    virtual void setShadow(const Point& offset, double blur, const Color& color) = 0;
    virtual void setBlendMode(BlendMode mode) = 0;
    virtual void setTextDrawingMode(TextDrawingMode mode) = 0;
    /// Where the next line's origin (the start of its baseline) goes.
    virtual void setTextPosition(const Point& position) = 0;

    virtual void fillRect(const Rect& rect) = 0;
    virtual void fillPath(const Path& path) = 0;
    virtual void strokePath(const Path& path) = 0;

    /// Fills `rect` with a horizontal gradient, `start` at its left edge, `end` at its right.
    virtual void drawGradientInRect(const Color& start, const Color& end, const Rect& rect) = 0;
    /// A linear gradient from `from` to `to`, painted only between the two
    /// perpendiculars through those points (not extended), within the clip.
    virtual void drawLinearGradient(const std::vector<GradientStop>& stops, const Point& from,
                                    const Point& to) = 0;

    /// The tight box of the inked glyph outlines of `line` laid out as one
    /// unwrapped line, relative to its origin.
    virtual Rect lineGlyphBounds(const AttributedText& line) = 0;
    /// Draws `line` as one unwrapped line at the text position in the text
    /// drawing mode. Runs marked `foregroundFromContext` take the canvas's
    /// fill (or stroke) colour; others their own foreground colour.
    virtual void drawLine(const AttributedText& line) = 0;
    /// Draws `text` as a block wrapped at `rect`'s width, lines from its top
    /// edge, each run with its own attributes (fill, stroke width, shadow).
    virtual void drawText(const AttributedText& text, const Rect& rect) = 0;

    /// Starts recording a picture: until the matching `endPicture`, drawing goes
    /// to a transparent offscreen surface, not to the canvas. The surface may
    /// cover only what the current clip lets through, but what is recorded is
    /// not clipped yet: drawn back inside the same clip it gives the pixels
    /// the drawing would have given there. Saves made while recording are
    /// restored by its end. Returns false,
    /// recording nothing, on a canvas that cannot keep pictures; the caller then
    /// draws directly.
    virtual bool beginPicture() { return false; }
    /// Starts recording, as `beginPicture` does, a picture of only the part of
    /// the surface this draw shows (a repaint of a part), to be drawn again
    /// where a draw shows no more than that. Returns false, recording
    /// nothing, where the draw shows the whole surface, inside a clip, or on
    /// a canvas that cannot keep pictures.
    virtual bool beginPictureOfShownPart() { return false; }
    /// Ends the recording begun last and returns it; none of it reached the canvas.
    virtual std::shared_ptr<const CanvasPicture> endPicture() { return nullptr; }
    /// Whether `picture` can be painted here unchanged: made by this kind of
    /// canvas for a surface of the same size and pixel density, and covering
    /// all that this draw shows.
    virtual bool canDraw(const CanvasPicture& picture) const {
        (void)picture;
        return false;
    }
    /// Composites `picture` over the canvas with normal blending and no shadow,
    /// inside the current clip: the same pixels as its drawing done on a
    /// transparent layer composited here.
    virtual void drawPicture(const CanvasPicture& picture) { (void)picture; }
};

} // namespace caplumina
