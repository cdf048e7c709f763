#pragma once
// A canvas that records what is drawn on it, for the overlay's drawing code.

#include "platform/Canvas.h"
#include "support/Fakes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace caplumina::test {

class RecordingCanvas final : public Canvas {
public:
    struct Op {
        std::string name; // "fillRect", "strokePath", "gradientInRect", "drawLine", ...
        Rect rect;
        Path path;
        Color fill, stroke, a, b;
        double lineWidth = 0;
        BlendMode blend = BlendMode::Normal;
        TextDrawingMode mode = TextDrawingMode::Fill;
        Point textPosition;
        bool shadowed = false;
        std::vector<GradientStop> stops;
        Point from, to;
        std::string text;
        int picture = 0;
    };
    /// A picture holds the ops recorded into it.
    struct Picture final : CanvasPicture {
        int id = 0;
        int surface = 0; // the canvas's `surface` when it was made
        std::optional<int> part; // the `shownPart` it holds; none: the whole surface
        const RecordingCanvas* owner = nullptr;
        std::vector<Op> ops;
    };

    void save() override;
    void restore() override;
    void setFillColor(const Color& c) override { st_.fill = c; }
    void setStrokeColor(const Color& c) override { st_.stroke = c; }
    void setLineWidth(double w) override { st_.lineWidth = w; }
    void setLineJoin(LineJoin j) override { st_.join = j; }
    void setShadow(const Point&, double blur, const Color& c) override {
        st_.shadowed = blur > 0 || c.a > 0;
    }
    void setBlendMode(BlendMode m) override { st_.blend = m; }
    void setTextDrawingMode(TextDrawingMode m) override { st_.mode = m; }
    void setTextPosition(const Point& p) override { st_.textPosition = p; }
    void fillRect(const Rect& r) override;
    void fillPath(const Path& p) override;
    void strokePath(const Path& p) override;
    void drawGradientInRect(const Color& start, const Color& end, const Rect& r) override;
    void drawLinearGradient(const std::vector<GradientStop>& stops, const Point& from,
                            const Point& to) override;
    Rect lineGlyphBounds(const AttributedText& line) override;
    void drawLine(const AttributedText& line) override;
    void drawText(const AttributedText& text, const Rect& rect) override;
    /// With `keepsPictures` false (the default) this canvas, like one that
    /// cannot keep offscreen pictures, refuses to record.
    bool beginPicture() override;
    /// Records when `shownPart` is set (and `keepsPictures`).
    bool beginPictureOfShownPart() override;
    std::shared_ptr<const CanvasPicture> endPicture() override;
    bool canDraw(const CanvasPicture& picture) const override;
    void drawPicture(const CanvasPicture& picture) override; // op "drawPicture", `picture` = id

    /// The ops with this name, in order.
    std::vector<Op> named(const std::string& name) const;

    /// Glyph box of a line: `glyphWidthPerChar` per non-space character, from
    /// x 1 and y −2 (below the baseline) to `glyphHeight`; none for only spaces.
    double glyphWidthPerChar = 30;
    double glyphHeight = 34;

    std::vector<Op> ops;
    int saves = 0, restores = 0, maxDepth = 0;

    bool keepsPictures = false;
    /// Stands for the surface's size and pixel density: pictures made for
    /// another value cannot be drawn.
    int surface = 0;
    /// Stands for the part of the surface a draw shows (a repaint of a
    /// part); none: the whole. A picture of a part draws only there.
    std::optional<int> shownPart;
    int picturesMade = 0;

private:
    struct State {
        Color fill, stroke;
        double lineWidth = 1;
        LineJoin join = LineJoin::Miter;
        bool shadowed = false;
        BlendMode blend = BlendMode::Normal;
        TextDrawingMode mode = TextDrawingMode::Fill;
        Point textPosition;
    };
    Op op(const std::string& name) const;
    State st_;
    std::vector<State> stack_;
    std::vector<std::vector<Op>> recording_; // ops of the canvas while pictures are recorded
    std::vector<std::optional<int>> recordingParts_; // the part each recording holds
};

/// A fake view that also keeps the parts it was asked to redraw.
class RectRecordingView final : public FakeView {
public:
    explicit RectRecordingView(const Rect& frame) : FakeView(frame) {}
    void setNeedsDisplayInRect(const Rect& rect) override {
        rects.push_back(rect);
        ++displayRequests;
    }
    std::vector<Rect> rects;
};

} // namespace caplumina::test
