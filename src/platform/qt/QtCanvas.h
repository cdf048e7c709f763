#pragma once
// Canvas on QPainter. Points are logical pixels with y up; the painter's
// device is flipped underneath. Shadows are real blurs: the shape is drawn
// into an offscreen mask, its alpha blurred and tinted, and composited under
// the shape. Clipping to text is antialiased: what is drawn inside the clip
// goes to a layer that the glyph coverage masks when the state is restored;
// the layer covers only the pixels the mask touches.
// Pictures are recorded into images of the surface's size and drawn back 1:1.
// With a ClipCoverageCache, the coverage of a text clip is rasterized once
// for all the paints that clip to the same letters.

#include "platform/Canvas.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace caplumina {

class TextOutlineCache;
struct TextOutline;
struct RunOutline;

/// The glyph coverage of the last text clip a view drew, over all of the
/// surface the clip touches: a sheen frame clips to the same letters twenty
/// times a second, each time over a different part of them.
class ClipCoverageCache {
private:
    friend class QtCanvas;
    QPainterPath mask; // points, y up
    QTransform flip;   // the surface's y-up points to y-down points
    double dpr = 0;
    QRect pixels; // the surface pixels `coverage` covers
    QImage coverage;
};

class QtCanvas final : public Canvas {
public:
    /// Paints through `painter` onto a surface `size` points large with
    /// `devicePixelRatio` device pixels per point. The painter's transform
    /// must map points to the surface (identity for a widget or an image).
    /// `cache`, when given, keeps text layouts between paints; `clips` the
    /// coverage of the last text clip.
    QtCanvas(QPainter& painter, const QSizeF& size, double devicePixelRatio,
             TextOutlineCache* cache = nullptr, ClipCoverageCache* clips = nullptr);
    ~QtCanvas() override;
    QtCanvas(const QtCanvas&) = delete;
    QtCanvas& operator=(const QtCanvas&) = delete;

    /// Only these surface pixels (y down) are shown, as when a paint covers
    /// part of a view: clip layers then cover no more of the surface than
    /// them, except while a picture records (pictures are drawn whole later).
    void limitTo(const QRect& pixels) { limit_ = pixels; }

    void save() override;
    void restore() override;
    void setFillColor(const Color& color) override { st_.fill = color; }
    void setStrokeColor(const Color& color) override { st_.stroke = color; }
    void setLineWidth(double width) override { st_.lineWidth = width; }
    void setLineJoin(LineJoin join) override { st_.join = join; }
    void setShadow(const Point& offset, double blur, const Color& color) override;
    void setBlendMode(BlendMode mode) override { st_.blend = mode; }
    void setTextDrawingMode(TextDrawingMode mode) override { st_.textMode = mode; }
    void setTextPosition(const Point& position) override { st_.textPosition = position; }

    void fillRect(const Rect& rect) override;
    void fillPath(const Path& path) override;
    void strokePath(const Path& path) override;
    void drawGradientInRect(const Color& start, const Color& end, const Rect& rect) override;
    void drawLinearGradient(const std::vector<GradientStop>& stops, const Point& from,
                            const Point& to) override;
    Rect lineGlyphBounds(const AttributedText& line) override;
    void drawLine(const AttributedText& line) override;
    void drawText(const AttributedText& text, const Rect& rect) override;
    bool beginPicture() override;
    bool beginPictureOfShownPart() override;
    std::shared_ptr<const CanvasPicture> endPicture() override;
    bool canDraw(const CanvasPicture& picture) const override;
    void drawPicture(const CanvasPicture& picture) override;

private:
    struct ShadowSpec {
        Point offset;
        double blur = 0;
        Color color;
    };
    struct State {
        Color fill{0, 0, 0, 1};
        Color stroke{0, 0, 0, 1};
        double lineWidth = 1;
        LineJoin join = LineJoin::Miter;
        std::optional<ShadowSpec> shadow;
        BlendMode blend = BlendMode::Normal;
        TextDrawingMode textMode = TextDrawingMode::Fill;
        Point textPosition;
    };
    struct Layer {
        std::unique_ptr<QImage> image; // on the heap: the painter keeps its address
        std::unique_ptr<QPainter> painter;
        QPainterPath mask; // in points, y up
        QPointF offset;    // the image's top-left corner on the surface, y-down points
        std::size_t depth = 0;
        bool picture = false; // a recording: ended by endPicture, never merged by restore
    };

    QPainter& current();
    /// Maps y-down surface points to the current painter's own (the offset
    /// of a clip layer that covers only its mask).
    QTransform surfaceToCurrent() const;
    /// What the current painter can change, in y-up points: its clip layer,
    /// or the surface's shown pixels.
    QRectF reachable() const;
    /// Whether what is drawn now casts a visible shadow.
    bool castsShadow() const { return st_.shadow && st_.shadow->color.a > 0; }
    /// Draws with the current blend mode, under the current shadow if any;
    /// `shapeBounds` (points, y up) holds everything `draw` paints.
    void paint(const std::function<void(QPainter&)>& draw, const QRectF& shapeBounds);
    void fillShape(const QPainterPath& path, const QBrush& brush);
    void strokeShape(const QPainterPath& path, const QPen& pen);
    QPen strokePen(const Color& color, double width, LineJoin join) const;
    void pushClipLayer(const QPainterPath& mask);
    /// The surface pixels `mask` touches, a pixel more on each side for the
    /// antialiased edge.
    QRect maskPixels(const QPainterPath& mask) const;
    /// The surface pixels that drawing reaches now: the current layer's, or
    /// what this draw shows.
    QRect currentPixels() const;
    /// The surface pixels a layer's image lies over.
    QRect layerPixels(const Layer& layer) const;
    QRect surfaceRect() const { return {QPoint(0, 0), surfacePixels()}; }
    /// Opens a recording at `offset` (y-down points) into `image`.
    void pushPictureLayer(const QPointF& offset, QImage image);
    /// Clears what lies outside the layer's mask.
    void applyMask(Layer& layer);
    QImage coverageOver(const QPainterPath& mask, const QRect& pixels) const;
    void mergeLayersFrom(std::size_t depth);
    /// The innermost picture being recorded, if any.
    const Layer* openPicture() const;
    QSize surfacePixels() const;
    QImage blankSurface() const;
    QImage blankImage(const QSize& pixels) const;
    TextOutline outline(const AttributedText& text, std::optional<double> width);
    /// The glyphs of `run` that are pictures (colour emoji), upright, placed
    /// as `at` places the run's outline.
    void drawPictures(const RunOutline& run, const QTransform& at);

    QPainter& base_;
    QSizeF size_;
    double dpr_;
    TextOutlineCache* cache_;
    ClipCoverageCache* clips_;
    QTransform flip_; // y-up points to the painter's y-down points
    State st_;
    std::vector<State> saved_;
    std::vector<Layer> layers_;
    std::optional<QRect> limit_; // the pixels shown, when not all of them
};

/// Blurs the alpha channel of a premultiplied ARGB image with an approximate
/// Gaussian (three box passes) of standard deviation `sigma` pixels.
void blurAlpha(QImage& image, double sigma);

} // namespace caplumina
