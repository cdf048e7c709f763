/*
 * Draws filled and stroked shapes, gradients and text through QPainter for callers whose y axis
 * points up, while the surface underneath counts y downwards. Shapes go through paint(), which
 * applies the blend mode and the shadow and draws on current(): the painter of the top layer, or
 * the base painter when no layer is open. A clip layer is an image of its own that is masked and
 * drawn into its parent when the enclosing save() is undone. A picture layer is taken off by
 * endPicture() and kept as an image for later drawing. Layers and saved states are two stacks tied
 * by each layer's depth, the number of saves when it was opened, so they must be unwound together.
 */
#include "platform/qt/QtCanvas.h"

#include "platform/qt/QtText.h"

#include <QLinearGradient>
#include <algorithm>
#include <cmath>

namespace caplumina {

namespace {

/// A recorded picture: premultiplied pixels of the surface, or of the part of
/// it recorded over.
class QtPicture final : public CanvasPicture {
public:
    QtPicture(QImage pixels, const QPointF& at, const QSize& surface, const QRect& covered)
        : image(std::move(pixels)), offset(at), surfacePixels(surface), covers(covered) {}
    const QImage image;
    // Together with the pixel ratio this gives the same corner as `covers`, which holds it in
    // whole pixels for comparisons.
    const QPointF offset;      // where the image lies on the surface, y-down points
    const QSize surfacePixels; // of the surface it was made for
    const QRect covers;        // the surface pixels it holds
};

QColor toQColor(const Color& c) {
    // Clamped because QColor::fromRgbF() gives an invalid colour for an alpha outside 0 to 1.
    return QColor::fromRgbF(static_cast<float>(std::clamp(c.r, 0.0, 1.0)),
                            static_cast<float>(std::clamp(c.g, 0.0, 1.0)),
                            static_cast<float>(std::clamp(c.b, 0.0, 1.0)),
                            static_cast<float>(std::clamp(c.a, 0.0, 1.0)));
}

QPainterPath toQPath(const Path& path) {
    QPainterPath p;
    if (path.points.empty())
        return p;
    // A path of a single point ends up as a bare move, which fills nothing.
    p.moveTo(path.points[0].x, path.points[0].y);
    for (std::size_t i = 1; i < path.points.size(); ++i)
        p.lineTo(path.points[i].x, path.points[i].y);
    // Matters for strokes, which otherwise leave the last side out; a fill treats an open path as
    // closed.
    if (path.closed)
        p.closeSubpath();
    return p;
}

/// Box sizes whose three passes approximate a Gaussian of `sigma`.
std::vector<int> gaussBoxes(double sigma) {
    const int n = 3;
    // A box of width w has variance (w * w - 1) / 12, so this is the width at which n equal boxes
    // add up to sigma squared. It is rarely a whole odd number, hence the mix of two widths below.
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    // Widths are odd so that each box has a centre pixel and the blur does not shift the image.
    int wl = static_cast<int>(std::floor(ideal));
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    // How many of the boxes take the smaller width so that the summed variance comes closest. For
    // sigma 2 the ideal is 4.12, so wl is 3 and wu 5; m is -24 / -16 = 1.5, rounded to 2, and the
    // sizes are 3, 3, 5.
    const double m =
        std::round((12 * sigma * sigma - n * wl * wl - 4 * n * wl - 3 * n) / (-4.0 * wl - 4));
    std::vector<int> sizes;
    for (int i = 0; i < n; ++i)
        sizes.push_back(i < m ? wl : wu);
    return sizes;
}

/// One box pass of radius r along rows (stride 1) or columns.
void boxPass(const std::vector<float>& in, std::vector<float>& out, int w, int h, int r,
             bool horizontal) {
    // The cost does not depend on r: a running sum gains one sample and loses one per step. `in`
    // and `out` must be different buffers, because samples up to r behind the written one are
    // still read. With r = 1 the row 0, 0, 90, 0, 0 becomes 0, 30, 30, 30, 0.
    const int lines = horizontal ? h : w;
    const int len = horizontal ? w : h;
    // The divisor stays the full box width at the borders too, so alpha fades out there instead of
    // being held up by fewer samples.
    const float scale = 1.0f / static_cast<float>(2 * r + 1);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float {
            if (i < 0 || i >= len)
                return 0.0f; // outside the surface is transparent
            return horizontal ? in[static_cast<std::size_t>(l) * w + i]
                              : in[static_cast<std::size_t>(i) * w + l];
        };
        float acc = 0;
        for (int i = -r; i <= r; ++i)
            acc += at(i);
        for (int i = 0; i < len; ++i) {
            const std::size_t idx = horizontal ? static_cast<std::size_t>(l) * w + i
                                               : static_cast<std::size_t>(i) * w + l;
            out[idx] = acc * scale;
            // Moves the window from being centred on i to being centred on i + 1, after the value
            // for i has been written.
            acc += at(i + r + 1) - at(i - r);
        }
    }
}

} // namespace

// Blurs the alpha channel alone and leaves black pixels carrying it, so the caller has to put the
// colour in afterwards. `sigma` is in pixels, not points. A sigma of zero or less returns early
// and keeps the original colours.
void blurAlpha(QImage& image, double sigma) {
    if (sigma <= 0.0 || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    std::vector<float> a(static_cast<std::size_t>(w) * h), tmp(a.size());
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            a[static_cast<std::size_t>(y) * w + x] = static_cast<float>(qAlpha(row[x]));
    }
    for (int box : gaussBoxes(sigma)) {
        // A width of 1 would change nothing and is skipped. For sigma 0.5 all three widths are 1,
        // so the alpha stays as it was and only the colour is dropped.
        const int r = (box - 1) / 2;
        if (r <= 0)
            continue;
        boxPass(a, tmp, w, h, r, true);
        // The second pass writes back to `a`, so the result is there however many boxes were
        // skipped.
        boxPass(tmp, a, w, h, r, false);
    }
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int v = std::clamp(
                static_cast<int>(std::lround(a[static_cast<std::size_t>(y) * w + x])), 0, 255);
            row[x] = qRgba(0, 0, 0, v);
        }
    }
}

// The painter must stay active for as long as the canvas lives, as the destructor restores it.
// Both caches are optional; with null the outlines and the clip coverage are worked out at each
// use.
QtCanvas::QtCanvas(QPainter& painter, const QSizeF& size, double devicePixelRatio,
                   TextOutlineCache* cache, ClipCoverageCache* clips)
    : base_(painter), size_(size), dpr_(devicePixelRatio), cache_(cache), clips_(clips) {
    // Maps y to height - y: on a surface 100 points high, y = 10 lands 90 points below the top.
    // The same mapping is its own inverse.
    flip_ = QTransform(1, 0, 0, -1, 0, size.height());
    base_.save();
    base_.setRenderHint(QPainter::Antialiasing, true);
    base_.setWorldTransform(flip_, true);
}

QtCanvas::~QtCanvas() {
    // A recording left open is dropped; its clip layers end with it.
    while (openPicture())
        endPicture();
    // Clip layers still open have to reach the base painter before its saves are undone. Merging
    // also drops the saves made inside those layers, so what remains in saved_ belongs to the base
    // painter and matches its restore() calls one for one.
    mergeLayersFrom(0);
    while (!saved_.empty()) {
        saved_.pop_back();
        base_.restore();
    }
    base_.restore();
}

// A width asks for text laid out as a block of that width; without one the text is a single line.
TextOutline QtCanvas::outline(const AttributedText& text, std::optional<double> width) {
    if (cache_)
        return cache_->get(text, width);
    return width ? blockOutline(text, *width) : lineOutline(text);
}

QPainter& QtCanvas::current() {
    return layers_.empty() ? base_ : *layers_.back().painter;
}

// The area, in the canvas's y-up points, that drawing can touch at the moment. Layer sizes and
// limit_ are in pixels and are divided by the pixel ratio first.
QRectF QtCanvas::reachable() const {
    QRectF yDown;
    if (!layers_.empty()) {
        const Layer& layer = layers_.back();
        yDown = QRectF(layer.offset, QSizeF(layer.image->size()) / dpr_);
    } else {
        yDown = QRectF(QPointF(0, 0), size_);
        if (limit_)
            yDown &= QRectF(limit_->x() / dpr_, limit_->y() / dpr_, limit_->width() / dpr_,
                            limit_->height() / dpr_);
    }
    return flip_.inverted().mapRect(yDown);
}

// Takes y-down points of the surface to those of the current target. Images are placed with this
// instead of the flipping transform, which would turn them upside down.
QTransform QtCanvas::surfaceToCurrent() const {
    if (layers_.empty())
        return QTransform();
    const QPointF o = layers_.back().offset;
    return QTransform::fromTranslate(-o.x(), -o.y());
}

void QtCanvas::save() {
    // The state and the painter's own save are pushed as a pair, on whichever painter is current;
    // restore() must pop both from that same painter.
    saved_.push_back(st_);
    current().save();
}

void QtCanvas::restore() {
    if (saved_.empty())
        return; // unbalanced restore: nothing to go back to
    if (const Layer* pic = openPicture(); pic && saved_.size() <= pic->depth)
        return; // the save was made outside the picture being recorded
    // Layers opened since the matching save() go first, which makes current() the painter that
    // save was made on. With one save, a clip opened after it has depth 1 and is merged here,
    // while one opened before it has depth 0 and stays.
    mergeLayersFrom(saved_.size());
    current().restore();
    st_ = saved_.back();
    saved_.pop_back();
}

void QtCanvas::setShadow(const Point& offset, double blur, const Color& color) {
    st_.shadow = ShadowSpec{offset, blur, color};
}

QSize QtCanvas::surfacePixels() const {
    // Rounded up so that a fraction of a pixel at the edge is covered: 100.3 points at a ratio of
    // 1.5 are 150.45 pixels, so 151. At least one pixel each way, because a QPainter cannot open
    // on an empty image.
    const QSize px(static_cast<int>(std::ceil(size_.width() * dpr_)),
                   static_cast<int>(std::ceil(size_.height() * dpr_)));
    return px.expandedTo(QSize(1, 1));
}

QImage QtCanvas::blankSurface() const {
    return blankImage(surfacePixels());
}

QImage QtCanvas::blankImage(const QSize& pixels) const {
    QImage img(pixels, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, painters on the image work in points, as they do on the surface.
    img.setDevicePixelRatio(dpr_);
    // A new QImage holds uninitialised memory, so it has to be cleared before anything is blended
    // into it.
    img.fill(Qt::transparent);
    return img;
}

// Runs `draw` on the current target, preceded by its shadow if one is set. `draw` may run on an
// offscreen painter instead, or on both, so it must depend on nothing but the painter it is given.
// `shapeBounds` is in y-up points and is used for the shadow only; it has to include the width of
// a stroke, or the shadow is cut off.
void QtCanvas::paint(const std::function<void(QPainter&)>& draw, const QRectF& shapeBounds) {
    QPainter& p = current();
    const QPainter::CompositionMode mode = st_.blend == BlendMode::PlusLighter
                                               ? QPainter::CompositionMode_Plus
                                               : QPainter::CompositionMode_SourceOver;
    p.setCompositionMode(mode);
    if (castsShadow()) {
        // The blur's radius is about two standard deviations; three of them
        // hold all of its visible spread.
        const double sigma = st_.shadow->blur / 2.0;
        // A blur of 8 gives a sigma of 4 and a margin of 14 points.
        const double margin = 3 * sigma + 2;
        // Only the neighbourhood of the shape is blurred, in y-down points.
        const QRectF yUp = shapeBounds.adjusted(-margin, -margin, margin, margin);
        // Turned to y down, where the top edge is height - bottom() because bottom() is the larger
        // y. The limit to the surface plus the margin keeps the image small for huge shapes, yet
        // keeps parts just outside whose blur spreads back in.
        const QRectF area =
            QRectF(yUp.x(), size_.height() - yUp.bottom(), yUp.width(), yUp.height())
                .intersected(
                    QRectF(QPointF(-margin, -margin), size_ + QSizeF(2 * margin, 2 * margin)));
        if (!area.isEmpty()) {
            // Starting on a whole point puts the image on the surface's pixel grid whenever the
            // ratio is a whole number, which the shortcut below relies on.
            const QPointF origin(std::floor(area.x()), std::floor(area.y()));
            const QSize px(static_cast<int>(std::ceil((area.right() - origin.x()) * dpr_)),
                           static_cast<int>(std::ceil((area.bottom() - origin.y()) * dpr_)));
            QImage shape(px.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
            shape.setDevicePixelRatio(dpr_);
            shape.fill(Qt::transparent);
            {
                QPainter mp(&shape);
                mp.setRenderHint(QPainter::Antialiasing, true);
                // The left transform applies first: flip to y-down surface points, then shift so
                // that `origin` becomes the image's corner.
                mp.setWorldTransform(flip_ * QTransform::fromTranslate(-origin.x(), -origin.y()));
                draw(mp);
            }
            QImage shadow = shape; // shared until the blur writes it
            // Sigma is converted from points to pixels here, so the shadow looks equally soft at
            // every pixel ratio.
            blurAlpha(shadow, sigma * dpr_);
            {
                QPainter tp(&shadow);
                // SourceIn keeps the blurred alpha and replaces the black with the shadow's
                // colour, scaled by that colour's own alpha.
                tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
                tp.fillRect(QRectF(QPointF(0, 0), QSizeF(px) / dpr_), toQColor(st_.shadow->color));
            }
            p.save();
            p.setWorldTransform(surfaceToCurrent());
            // The offset is given with y up, the image is placed with y down, hence the minus
            // sign.
            p.drawImage(origin + QPointF(st_.shadow->offset.x, -st_.shadow->offset.y), shadow);
            // The shape itself is in `shape` already: on whole pixels it goes
            // on as it is instead of being rasterised again (a wide stroke
            // around a cue's glyphs is the costliest thing the panel draws).
            const QPointF at = origin * dpr_;
            // At a ratio of 1.5 an origin of 4 is pixel 6 and the image is reused; an origin of 3
            // is pixel 4.5, where reuse would resample and soften the shape, so it is drawn again
            // below.
            if (at.x() == std::floor(at.x()) && at.y() == std::floor(at.y())) {
                p.drawImage(origin, shape);
                p.restore();
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                return;
            }
            p.restore();
        }
    }
    draw(p);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void QtCanvas::fillShape(const QPainterPath& path, const QBrush& brush) {
    paint([&](QPainter& p) { p.fillPath(path, brush); }, path.boundingRect());
}

void QtCanvas::strokeShape(const QPainterPath& path, const QPen& pen) {
    // The full width is more than the half a stroke adds on each side. A miter corner can stick
    // out much further, so the width is multiplied by the limit: 2 points wide with a limit of 10
    // widens the bounds by 20.
    const double w = pen.widthF() * (pen.joinStyle() == Qt::MiterJoin ? pen.miterLimit() : 1);
    paint([&](QPainter& p) { p.strokePath(path, pen); },
          path.boundingRect().adjusted(-w, -w, w, w));
}

QPen QtCanvas::strokePen(const Color& color, double width, LineJoin join) const {
    QPen pen(toQColor(color));
    pen.setWidthF(width);
    pen.setCapStyle(Qt::FlatCap);
    switch (join) {
    case LineJoin::Round:
        pen.setJoinStyle(Qt::RoundJoin);
        break;
    case LineJoin::Bevel:
        pen.setJoinStyle(Qt::BevelJoin);
        break;
    case LineJoin::Miter:
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setMiterLimit(10); // the platform's default limit
        break;
    }
    return pen;
}

void QtCanvas::fillRect(const Rect& rect) {
    QPainterPath p;
    p.addRect(QRectF(rect.x, rect.y, rect.width, rect.height));
    fillShape(p, toQColor(st_.fill));
}

void QtCanvas::fillPath(const Path& path) {
    fillShape(toQPath(path), toQColor(st_.fill));
}

void QtCanvas::strokePath(const Path& path) {
    strokeShape(toQPath(path), strokePen(st_.stroke, st_.lineWidth, st_.join));
}

void QtCanvas::drawGradientInRect(const Color& start, const Color& end, const Rect& rect) {
    // An empty rectangle would also leave the gradient without a direction.
    if (rect.width <= 0 || rect.height <= 0)
        return;
    QLinearGradient g(QPointF(rect.minX(), 0), QPointF(rect.maxX(), 0));
    g.setColorAt(0, toQColor(start));
    g.setColorAt(1, toQColor(end));
    QPainterPath p;
    p.addRect(QRectF(rect.x, rect.y, rect.width, rect.height));
    fillShape(p, QBrush(g));
}

void QtCanvas::drawLinearGradient(const std::vector<GradientStop>& stops, const Point& from,
                                  const Point& to) {
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    const double len = std::hypot(dx, dy);
    // Without a length there is no direction to take the perpendicular of, and the division by
    // `len` below would fail.
    if (len <= 0 || stops.empty())
        return;
    QLinearGradient g(QPointF(from.x, from.y), QPointF(to.x, to.y));
    for (const GradientStop& s : stops)
        g.setColorAt(std::clamp(s.location, 0.0, 1.0), toQColor(s.color));
    // With clear colours at both ends the padding past them adds nothing, so
    // only what the painter can reach is filled: one span a row, where the
    // strip below would send the rasterizer's spans to Qt's paint threads
    // (a wake-up of each for a sheen frame's narrow band).
    const auto byLocation = [](const GradientStop& a, const GradientStop& b) {
        return a.location < b.location;
    };
    // Stops may come in any order, so the outermost ones are found by location rather than taken
    // from the ends of the list.
    const auto [first, last] = std::minmax_element(stops.begin(), stops.end(), byLocation);
    // Shapes with a shadow are left out because reachable() may end at a clip or limit, and what
    // lies beyond it would then cast no shadow.
    if (!castsShadow() && first->color.a <= 0 && last->color.a <= 0) {
        QPainterPath area;
        area.addRect(reachable());
        fillShape(area, QBrush(g));
        return;
    }
    // Not extended: only the strip between the perpendiculars at both ends.
    // Its sides reach just past the surface: sides far outside it would cost
    // the rasterizer a walk along every row they span.
    double reach = 0;
    // The distance from either end to the farthest corner is enough for the strip to span the
    // surface whatever its angle. On 100 by 50 points with a gradient from (0, 25) to (100, 25) it
    // is 103.1, so 105.1 with the margin, and the strip runs from y = -80.1 to 130.1.
    for (const QPointF& corner :
         {QPointF(0, 0), QPointF(size_.width(), 0), QPointF(0, size_.height()),
          QPointF(size_.width(), size_.height())})
        reach = std::max({reach, std::hypot(corner.x() - from.x, corner.y() - from.y),
                          std::hypot(corner.x() - to.x, corner.y() - to.y)});
    reach += 2;
    // The unit perpendicular of the gradient's direction, scaled to `reach`.
    const double nx = -dy / len * reach;
    const double ny = dx / len * reach;
    QPainterPath strip;
    strip.moveTo(from.x + nx, from.y + ny);
    strip.lineTo(from.x - nx, from.y - ny);
    strip.lineTo(to.x - nx, to.y - ny);
    strip.lineTo(to.x + nx, to.y + ny);
    strip.closeSubpath();
    fillShape(strip, QBrush(g));
}

Rect QtCanvas::lineGlyphBounds(const AttributedText& line) {
    const TextOutline o = outline(line, std::nullopt);
    QRectF r;
    // The bounds of the outlines themselves, relative to the line's origin; the text position is
    // not added. Runs without an outline, such as spaces, have a null rectangle, which united()
    // ignores.
    for (const RunOutline& run : o.runs)
        r = r.united(run.path.boundingRect());
    if (r.isNull())
        return {};
    return {r.x(), r.y(), r.width(), r.height()};
}

void QtCanvas::drawLine(const AttributedText& line) {
    const TextOutline o = outline(line, std::nullopt);
    const QTransform at = QTransform::fromTranslate(st_.textPosition.x, st_.textPosition.y);
    if (st_.textMode == TextDrawingMode::Clip) {
        // All runs go into one mask. Nested clip layers intersect, so a layer for each run would
        // leave only what the runs have in common.
        QPainterPath all;
        for (const RunOutline& run : o.runs)
            all.addPath(at.map(run.path));
        // Nothing shows yet: later drawing lands in the layer until the restore() that matches the
        // enclosing save(), or until the canvas is destroyed.
        pushClipLayer(all);
        return;
    }
    for (const RunOutline& run : o.runs) {
        const QPainterPath path = at.map(run.path);
        const TextAttributes& a = *run.attributes;
        if (st_.textMode == TextDrawingMode::Stroke) {
            strokeShape(path, strokePen(st_.stroke, st_.lineWidth, st_.join));
        } else {
            const Color c = a.foregroundFromContext ? st_.fill : a.foreground.value_or(Color{});
            fillShape(path, toQColor(c));
            drawPictures(run, at);
        }
    }
}

void QtCanvas::drawPictures(const RunOutline& run, const QTransform& at) {
    if (run.pictures.empty())
        return;
    // The layout's origin on the surface, y down, where the images go on
    // upright (the canvas's own y-up transform would turn them over).
    const QPointF origin = flip_.map(at.map(QPointF(0, run.pictureOriginY)));
    QPainter& p = current();
    p.save();
    p.setWorldTransform(surfaceToCurrent());
    // These glyphs bypass paint(), so the blend mode is set here as well, and no shadow is cast
    // for them.
    p.setCompositionMode(st_.blend == BlendMode::PlusLighter
                             ? QPainter::CompositionMode_Plus
                             : QPainter::CompositionMode_SourceOver);
    for (const QGlyphRun& g : run.pictures)
        p.drawGlyphRun(origin, g);
    p.restore();
}

void QtCanvas::drawText(const AttributedText& text, const Rect& rect) {
    const TextOutline o = outline(text, rect.width);
    // The block hangs from the top left corner of `rect`. Nothing clips it to the height, so
    // longer text runs on below.
    const QTransform at = QTransform::fromTranslate(rect.x, rect.maxY());
    const std::optional<ShadowSpec> contextShadow = st_.shadow;
    for (const RunOutline& run : o.runs) {
        const QPainterPath path = at.map(run.path);
        const TextAttributes& a = *run.attributes;
        const Color fg = a.foregroundFromContext ? st_.fill : a.foreground.value_or(Color{});
        const double size = a.font ? a.font->pointSize : 13;
        // A run's own shadow replaces the context's for this run only. It travels through st_
        // because paint() reads it there, and is put back at the end of each turn.
        if (a.shadow)
            st_.shadow = ShadowSpec{a.shadow->offset, a.shadow->blurRadius, a.shadow->color};
        // A positive stroke width strokes only; a negative one fills and strokes.
        if (a.strokeWidth <= 0) {
            fillShape(path, toQColor(fg));
            drawPictures(run, at);
        }
        // The width is a percentage of the font size: -3 at 20 points fills the glyphs and then
        // strokes them 0.6 points wide.
        if (a.strokeWidth != 0)
            strokeShape(path, strokePen(a.strokeColor.value_or(fg),
                                        std::abs(a.strokeWidth) / 100.0 * size, LineJoin::Miter));
        st_.shadow = contextShadow;
    }
}

// The surface pixels a mask can touch: rounded outwards, with one more pixel on each side for
// antialiased edges, and cut to the surface.
QRect QtCanvas::maskPixels(const QPainterPath& mask) const {
    const QRectF yDown = flip_.mapRect(mask.boundingRect());
    return QRectF(yDown.x() * dpr_, yDown.y() * dpr_, yDown.width() * dpr_, yDown.height() * dpr_)
        .toAlignedRect()
        .adjusted(-1, -1, 1, 1)
        .intersected(surfaceRect());
}

QRect QtCanvas::layerPixels(const Layer& layer) const {
    // Rounding undoes the division by the pixel ratio made when the layer was placed: pixel 10 at
    // a ratio of 3 is kept as 3.33 points and comes back as 10.
    return {QPointF(layer.offset * dpr_).toPoint(), layer.image->size()};
}

QRect QtCanvas::currentPixels() const {
    if (!layers_.empty())
        return layerPixels(layers_.back());
    return limit_ ? *limit_ & surfaceRect() : surfaceRect();
}

void QtCanvas::pushClipLayer(const QPainterPath& mask) {
    // Outside the mask's pixels the layer would be cleared anyway, and
    // outside what it is drawn into nothing of it shows, so it covers only
    // the pixels of both.
    const QRect px = maskPixels(mask) & currentPixels();
    // A mask that misses the target still gets a layer, of one pixel, so that drawing has
    // somewhere to go and the matching restore() works as usual.
    const QRect area = px.isEmpty() ? QRect(0, 0, 1, 1) : px;
    Layer layer;
    layer.offset = QPointF(area.topLeft()) / dpr_;
    // The image is held by pointer because the painter keeps its address, which must not change
    // when the layer is moved into the vector.
    layer.image = std::make_unique<QImage>(blankImage(area.size()));
    layer.painter = std::make_unique<QPainter>(layer.image.get());
    layer.painter->setRenderHint(QPainter::Antialiasing, true);
    layer.painter->setWorldTransform(
        flip_ * QTransform::fromTranslate(-layer.offset.x(), -layer.offset.y()));
    layer.mask = mask;
    layer.depth = saved_.size();
    layers_.push_back(std::move(layer));
}

// Folds clip layers opened at `depth` saves or later into what lies beneath them, innermost first.
// It stops at a picture layer, which only endPicture() may take off.
void QtCanvas::mergeLayersFrom(std::size_t depth) {
    while (!layers_.empty() && !layers_.back().picture && layers_.back().depth >= depth) {
        Layer layer = std::move(layers_.back());
        // Taken off the stack first, so that current() and surfaceToCurrent() below refer to the
        // parent.
        layers_.pop_back();
        QPainter& lp = *layer.painter;
        // Saves made inside the layer end with it.
        while (lp.isActive() && !saved_.empty() && saved_.size() > layer.depth) {
            lp.restore();
            st_ = saved_.back();
            saved_.pop_back();
        }
        applyMask(layer);
        // The mask is applied through this painter, so it ends only afterwards, and before the
        // image is drawn into the parent.
        lp.end();
        QPainter& parent = current();
        parent.save();
        // The blend mode has already acted inside the layer. PlusLighter under a clip therefore
        // adds to what was drawn in that layer, not to what lies beneath it.
        parent.setCompositionMode(QPainter::CompositionMode_SourceOver);
        parent.setWorldTransform(surfaceToCurrent());
        parent.drawImage(layer.offset, *layer.image);
        parent.restore();
    }
}

QImage QtCanvas::coverageOver(const QPainterPath& mask, const QRect& pixels) const {
    QImage coverage = blankImage(pixels.size());
    QPainter mp(&coverage);
    mp.setRenderHint(QPainter::Antialiasing, true);
    mp.setWorldTransform(flip_ * QTransform::fromTranslate(-pixels.x() / dpr_, -pixels.y() / dpr_));
    mp.fillPath(mask, Qt::black);
    return coverage;
}

void QtCanvas::applyMask(Layer& layer) {
    // The glyph coverage as an image, so that DestinationIn also clears what
    // lies outside the glyphs (a path would only touch its own area).
    const QRect area = layerPixels(layer);
    QPainter& lp = *layer.painter;
    // Whatever transform, clip or opacity was left on the painter would shift or weaken the mask.
    lp.setWorldTransform(QTransform());
    lp.setClipping(false);
    lp.setOpacity(1);
    lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    ClipCoverageCache* c = clips_;
    // The cache holds one mask. The flip is part of the key because it contains the surface's
    // height, which decides where the mask lies in pixels.
    if (c && !(c->dpr == dpr_ && c->flip == flip_ && c->mask == layer.mask)) {
        c->mask = layer.mask;
        c->flip = flip_;
        c->dpr = dpr_;
        // Coverage is made for the whole mask rather than this layer's area, so a later layer
        // showing another part of the same mask can use it too.
        c->pixels = maskPixels(layer.mask);
        c->coverage = coverageOver(layer.mask, c->pixels);
    }
    if (c && c->pixels.contains(area)) {
        // The target is in points, the source in pixels of the coverage image. If that image
        // starts at pixel (10, 20) and the layer at (14, 25), the source starts at (4, 5).
        lp.drawImage(QRectF(QPointF(0, 0), QSizeF(area.size()) / dpr_), c->coverage,
                     QRectF(area.translated(-c->pixels.topLeft())));
        return;
    }
    lp.drawImage(QPointF(0, 0), coverageOver(layer.mask, area));
}

const QtCanvas::Layer* QtCanvas::openPicture() const {
    // Searched from the top, since clip layers may lie above the picture. The pointer returned is
    // valid only until layers_ changes.
    for (auto it = layers_.rbegin(); it != layers_.rend(); ++it)
        if (it->picture)
            return &*it;
    return nullptr;
}

bool QtCanvas::beginPicture() {
    // Set up as the current layer is (inside a clip, over the clip's area
    // only), so what is recorded comes out pixel for pixel as it would if
    // drawn there in place.
    if (layers_.empty())
        pushPictureLayer({}, blankSurface());
    else
        pushPictureLayer(layers_.back().offset, blankImage(layers_.back().image->size()));
    return true;
}

bool QtCanvas::beginPictureOfShownPart() {
    const QRect shown = currentPixels();
    // Only for drawing straight onto a surface of which a part is shown. After false no recording
    // was opened, and a call to endPicture() would close an outer one if there is any.
    if (!layers_.empty() || shown.isEmpty() || shown == surfaceRect())
        return false;
    pushPictureLayer(QPointF(shown.topLeft()) / dpr_, blankImage(shown.size()));
    return true;
}

void QtCanvas::pushPictureLayer(const QPointF& offset, QImage image) {
    Layer layer;
    layer.offset = offset;
    layer.image = std::make_unique<QImage>(std::move(image));
    layer.painter = std::make_unique<QPainter>(layer.image.get());
    layer.painter->setRenderHint(QPainter::Antialiasing, true);
    layer.painter->setWorldTransform(
        flip_ * QTransform::fromTranslate(-layer.offset.x(), -layer.offset.y()));
    layer.depth = saved_.size();
    // Marks the layer so that restore() cannot go past it and mergeLayersFrom() does not draw it
    // into its parent.
    layer.picture = true;
    layers_.push_back(std::move(layer));
}

std::shared_ptr<const CanvasPicture> QtCanvas::endPicture() {
    const Layer* pic = openPicture();
    if (!pic)
        return nullptr;
    // Copied because the merge on the next line changes layers_, from which `pic` points.
    const std::size_t depth = pic->depth;
    mergeLayersFrom(depth); // clip layers opened while recording
    Layer layer = std::move(layers_.back());
    layers_.pop_back();
    // Saves left open while recording end with the recording.
    while (saved_.size() > depth) {
        // The state goes back along with the painter, so drawing after the recording does not
        // inherit settings from an unfinished save.
        layer.painter->restore();
        st_ = saved_.back();
        saved_.pop_back();
    }
    layer.painter->end();
    // Worked out while the layer still owns its image, whose size is needed.
    const QRect covers = layerPixels(layer);
    return std::make_shared<const QtPicture>(std::move(*layer.image), layer.offset, surfacePixels(),
                                             covers);
}

bool QtCanvas::canDraw(const CanvasPicture& picture) const {
    const auto* pic = dynamic_cast<const QtPicture*>(&picture);
    // The surface and ratio must match for the pixels to fall on the same places unscaled, and the
    // picture must hold every pixel now being drawn into, or part of the target would be left
    // without its content.
    return pic && pic->surfacePixels == surfacePixels() && pic->image.devicePixelRatio() == dpr_ &&
           pic->covers.contains(currentPixels());
}

void QtCanvas::drawPicture(const CanvasPicture& picture) {
    // A picture that does not fit is skipped without notice, so callers ask canDraw() first and
    // draw afresh when it says no.
    if (!canDraw(picture))
        return;
    QPainter& p = current();
    p.save();
    // The picture goes on as recorded: the current blend mode and shadow do not apply to it.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setWorldTransform(surfaceToCurrent());
    const auto& pic = static_cast<const QtPicture&>(picture);
    p.drawImage(pic.offset, pic.image);
    p.restore();
}

} // namespace caplumina
