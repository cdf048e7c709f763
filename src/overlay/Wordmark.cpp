#include "overlay/Wordmark.h"

#include "overlay/SubtitleTextView.h"

#include <algorithm>

namespace caplumina {

namespace wordmark {

double ruleLength(double boundsWidth, double glyphWidth) {
    return std::min((boundsWidth - glyphWidth) / 2 - 34 - 12, 130.0);
}

void finial(Canvas& canvas, double cx, double m) {
    canvas.save();
    const Path diamond{{{cx, m + 4.5}, {cx + 4.5, m}, {cx, m - 4.5}, {cx - 4.5, m}}, true};
    canvas.setShadow({0, -1}, 3, Color::white(0, 0.7));
    canvas.setFillColor(Color::white(1, 0.92));
    canvas.fillPath(diamond);
    canvas.restore();
}

double HairlineRandom::next() {
    // Knuth's MMIX linear congruential generator, wrapping modulo 2^64.
    s_ = s_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>((s_ >> 33) & 0xFFFFFFULL) / 16777215.0;
}

std::vector<Hairline> hairlines(const Rect& g) {
    std::vector<Hairline> out;
    const double hh = g.height;
    HairlineRandom rnd;
    for (double x = g.minX() - 2 * hh; x < g.maxX();) {
        const double r1 = rnd.next();
        const double r2 = rnd.next();
        Hairline h;
        h.white = r1 > 0.55 ? 1 : 0;
        h.alpha = r2 * 0.12 + 0.05;
        const double r3 = rnd.next();
        h.width = r3 * 0.9 + 0.5;
        h.from = {x, g.minY()};
        h.to = {x + 2 * hh, g.maxY()};
        out.push_back(h);
        const double r4 = rnd.next();
        x += r4 * 2.2 + 1.2;
    }
    return out;
}

} // namespace wordmark

void SubtitleTextView::drawBrand(Canvas& canvas, const AttributedText& title,
                                 const Rect& bounds) const {
    const Rect g = canvas.lineGlyphBounds(title);
    if (!(g.width > 0))
        return; // only spaces: nothing inked, the view stays transparent

    const double tx = (bounds.width - g.width) / 2 - g.x;
    const double ty = (bounds.height - g.height) / 2 - g.y;
    const Rect box{g.x + tx, g.y + ty, g.width, g.height};
    const double m = box.midY();

    const double len = wordmark::ruleLength(bounds.width, g.width);
    if (len > wordmark::kMinRuleLength) {
        const double leftX = box.minX() - 34 - len;
        const double rightX = box.maxX() + 34;
        canvas.drawGradientInRect(Color::white(0, 0), Color::white(0, 0.55),
                                  {leftX, m - 1.8, len, 3.6});
        canvas.drawGradientInRect(Color::white(1, 0), Color::white(1, 0.85),
                                  {leftX, m - 0.75, len, 1.5});
        canvas.drawGradientInRect(Color::white(0, 0.55), Color::white(0, 0),
                                  {rightX, m - 1.8, len, 3.6});
        canvas.drawGradientInRect(Color::white(1, 0.85), Color::white(1, 0),
                                  {rightX, m - 0.75, len, 1.5});
        wordmark::finial(canvas, box.minX() - 17, m);
        wordmark::finial(canvas, box.maxX() + 17, m);
    }

    // Outline: a dark rim around the letters.
    canvas.save();
    canvas.setTextDrawingMode(TextDrawingMode::Stroke);
    canvas.setStrokeColor(Color::white(0, 0.9));
    canvas.setLineWidth(std::max(g.height * 0.13, 3.2));
    canvas.setLineJoin(LineJoin::Round);
    canvas.setTextPosition({tx, ty});
    canvas.drawLine(title);
    canvas.restore();

    // Base: the metal body with its drop shadow.
    canvas.save();
    canvas.setTextDrawingMode(TextDrawingMode::Fill);
    canvas.setFillColor(Color::rgb(0.46, 0.49, 0.54));
    canvas.setShadow({0, -2.5}, 7, Color::white(0, 0.65));
    canvas.setTextPosition({tx, ty});
    canvas.drawLine(title);
    canvas.restore();

    // Face: everything from here on is confined to the glyph shapes.
    canvas.save();
    canvas.setTextPosition({tx, ty});
    canvas.setTextDrawingMode(TextDrawingMode::Clip);
    canvas.drawLine(title);

    const double d = std::max(g.height * 0.05, 1.4);
    canvas.setTextDrawingMode(TextDrawingMode::Fill);
    canvas.setFillColor(Color::rgb(0.09, 0.10, 0.13));
    canvas.fillRect(box);
    canvas.setFillColor(Color::rgb(0.93, 0.95, 0.98));
    canvas.setTextPosition({tx, ty + d});
    canvas.drawLine(title);
    canvas.setFillColor(Color::rgb(0.44, 0.47, 0.52));
    canvas.setTextPosition({tx, ty - d});
    canvas.drawLine(title);

    for (const wordmark::Hairline& h : wordmark::hairlines(box)) {
        canvas.setStrokeColor(Color::white(h.white, h.alpha));
        canvas.setLineWidth(h.width);
        canvas.strokePath(Path{{h.from, h.to}, false});
    }

    const double p = brandPhase / 0.45;
    if (p < 1) {
        canvas.setBlendMode(BlendMode::PlusLighter);
        const double x0 = box.minX() - 95 + p * (box.width + 190);
        canvas.drawLinearGradient(
            {{0, Color::white(1, 0)}, {0.5, Color::white(1, 0.75)}, {1, Color::white(1, 0)}},
            {x0, box.minY()}, {x0 + 95, box.maxY()});
        canvas.setBlendMode(BlendMode::Normal);
    }
    canvas.restore();
}

} // namespace caplumina
