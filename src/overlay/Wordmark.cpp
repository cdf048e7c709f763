/*
 * Draws a title as a metallic wordmark with side rules and a band of light that sweeps across it.
 * The drawing goes in fixed layers: drawBack puts rules, rim and base on the open canvas, then
 * clipToGlyphs limits what drawFace and drawSheen add to the letters. drawBrand runs these steps
 * directly, while drawBrandReusing runs them through pictures that recordBrand makes and
 * brandPictures_ keeps. Both use the Placement from place, and sheenChange tells setBrandPhase
 * which part to repaint between two phases.
 */
#include "overlay/Wordmark.h"

#include "overlay/SubtitleTextView.h"

#include <algorithm>

namespace caplumina {

namespace wordmark {

// Half the free width, less the 34 point gap to the letters and 12 at the outer end, at most 130.
// In 612 points, a 400 wide word leaves 106 - 46 = 60. The result is negative when the word leaves
// too little room, and drawBack then skips the rules.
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

// Takes 24 bits of the state and divides by the largest 24-bit value, so the result runs from 0 to
// 1 with both ends possible.
double HairlineRandom::next() {
    // Knuth's MMIX linear congruential generator, wrapping modulo 2^64.
    s_ = s_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>((s_ >> 33) & 0xFFFFFFULL) / 16777215.0;
}

// Slanted strokes that cover the box. The generator is made anew on each call, so no state carries
// over from one drawing to the next.
std::vector<Hairline> hairlines(const Rect& g) {
    std::vector<Hairline> out;
    const double hh = g.height;
    HairlineRandom rnd;
    // Each line moves 2 * hh to the right over the box's height. Starting that far left of the box
    // covers its upper left corner too, which lines begun at minX would leave bare.
    for (double x = g.minX() - 2 * hh; x < g.maxX();) {
        // Four numbers are drawn per line in a fixed order; adding or swapping a draw changes
        // every line after it.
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
        // The step is 1.2 to 3.4 points, never zero, so the loop ends.
        x += r4 * 2.2 + 1.2;
    }
    return out;
}

std::optional<Placement> place(Canvas& canvas, const AttributedText& title, const Rect& bounds) {
    const Rect g = canvas.lineGlyphBounds(title);
    if (!(g.width > 0))
        return std::nullopt; // only spaces: nothing inked
    // The ink need not start at the text origin, so its offset is taken off. In 612 points, ink
    // 200 wide starting at x = 3 gives tx = 206 - 3 = 203, and the box begins at 206.
    const double tx = (bounds.width - g.width) / 2 - g.x;
    const double ty = (bounds.height - g.height) / 2 - g.y;
    return Placement{g, {tx, ty}, {g.x + tx, g.y + ty, g.width, g.height}};
}

bool sheenAt(double phase) {
    return phase / kSheenShare < 1;
}

void drawBack(Canvas& canvas, const AttributedText& title, const Placement& at,
              const Rect& bounds) {
    const Rect& g = at.glyphs;
    const Rect& box = at.box;
    const double m = box.midY();

    const double len = ruleLength(bounds.width, g.width);
    if (len > kMinRuleLength) {
        const double leftX = box.minX() - 34 - len;
        const double rightX = box.maxX() + 34;
        // Each rule is a dark strip 3.6 high under a white one 1.5 high, both centred on m. The
        // right rule swaps the two colours of each gradient, which makes it the mirror of the
        // left.
        canvas.drawGradientInRect(Color::white(0, 0), Color::white(0, 0.55),
                                  {leftX, m - 1.8, len, 3.6});
        canvas.drawGradientInRect(Color::white(1, 0), Color::white(1, 0.85),
                                  {leftX, m - 0.75, len, 1.5});
        canvas.drawGradientInRect(Color::white(0, 0.55), Color::white(0, 0),
                                  {rightX, m - 1.8, len, 3.6});
        canvas.drawGradientInRect(Color::white(1, 0.85), Color::white(1, 0),
                                  {rightX, m - 0.75, len, 1.5});
        // The finials sit in the middle of the 34 point gap.
        finial(canvas, box.minX() - 17, m);
        finial(canvas, box.maxX() + 17, m);
    }

    // Outline: a dark rim around the letters.
    canvas.save();
    canvas.setTextDrawingMode(TextDrawingMode::Stroke);
    canvas.setStrokeColor(Color::white(0, 0.9));
    // A stroke straddles the glyph's edge, so about half its width shows outside once the base
    // below covers the inner half. A 40 point high word gets 5.2; the floor of 3.2 holds for small
    // ones.
    canvas.setLineWidth(std::max(g.height * 0.13, 3.2));
    canvas.setLineJoin(LineJoin::Round);
    canvas.setTextPosition(at.text);
    canvas.drawLine(title);
    canvas.restore();

    // Base: the metal body with its drop shadow.
    canvas.save();
    canvas.setTextDrawingMode(TextDrawingMode::Fill);
    canvas.setFillColor(Color::rgb(0.46, 0.49, 0.54));
    canvas.setShadow({0, -2.5}, 7, Color::white(0, 0.65));
    canvas.setTextPosition(at.text);
    canvas.drawLine(title);
    canvas.restore();
}

// The clip stays on the canvas after the return. The caller must save before and restore after, or
// everything drawn later is cut to the letters.
void clipToGlyphs(Canvas& canvas, const AttributedText& title, const Placement& at) {
    canvas.setTextPosition(at.text);
    canvas.setTextDrawingMode(TextDrawingMode::Clip);
    canvas.drawLine(title);
}

void drawFace(Canvas& canvas, const AttributedText& title, const Placement& at) {
    // The light and grey copies are shifted by d in opposite directions, and the grey one is drawn
    // last. A height of 40 gives d = 2; below 28 the floor of 1.4 applies.
    const double d = std::max(at.glyphs.height * 0.05, 1.4);
    // Clipping leaves the text mode at Clip, so Fill has to be set again before text can be
    // painted. The rectangle fills the whole box and needs the glyph clip to take the shape of the
    // word.
    canvas.setTextDrawingMode(TextDrawingMode::Fill);
    canvas.setFillColor(Color::rgb(0.09, 0.10, 0.13));
    canvas.fillRect(at.box);
    canvas.setFillColor(Color::rgb(0.93, 0.95, 0.98));
    canvas.setTextPosition({at.text.x, at.text.y + d});
    canvas.drawLine(title);
    canvas.setFillColor(Color::rgb(0.44, 0.47, 0.52));
    canvas.setTextPosition({at.text.x, at.text.y - d});
    canvas.drawLine(title);

    for (const Hairline& h : hairlines(at.box)) {
        canvas.setStrokeColor(Color::white(h.white, h.alpha));
        canvas.setLineWidth(h.width);
        canvas.strokePath(Path{{h.from, h.to}, false});
    }
}

Rect sheenArea(const Placement& at, double phase) {
    if (!sheenAt(phase))
        return {};
    // The band runs from (x0, minY) to (x0 + 95, maxY); across the box's
    // height its perpendicular ends lean out by h² / 95 on either side.
    const Rect& box = at.box;
    // The same start as in drawSheen; the two must change together or the repainted area misses
    // the band. At phase 0 the band's end point is at the box's left edge, and halfway through a
    // 200 wide box x0 is minX - 95 + 195 = minX + 100.
    const double x0 = box.minX() - 95 + phase / kSheenShare * (box.width + 190);
    const double lean = box.height * box.height / 95;
    constexpr double margin = 2;
    const double left = std::max(x0 - lean, box.minX()) - margin;
    const double right = std::min(x0 + 95 + lean, box.maxX()) + margin;
    if (right <= left)
        return {};
    return {left, box.minY() - margin, right - left, box.height + 2 * margin};
}

Rect sheenChange(const Placement& at, double before, double after) {
    const Rect a = sheenArea(at, before);
    const Rect b = sheenArea(at, after);
    // An empty area lies at the origin, so joining it would stretch the result to (0, 0). The
    // other area is returned alone instead.
    if (a.width <= 0)
        return b;
    if (b.width <= 0)
        return a;
    const double x = std::min(a.minX(), b.minX());
    const double y = std::min(a.minY(), b.minY());
    return {x, y, std::max(a.maxX(), b.maxX()) - x, std::max(a.maxY(), b.maxY()) - y};
}

void drawSheen(Canvas& canvas, const Placement& at, double phase) {
    if (!sheenAt(phase))
        return;
    const Rect& box = at.box;
    const double p = phase / kSheenShare;
    // The band adds light to the face instead of covering it. The mode is set back by hand because
    // nothing is saved here.
    canvas.setBlendMode(BlendMode::PlusLighter);
    const double x0 = box.minX() - 95 + p * (box.width + 190);
    canvas.drawLinearGradient(
        {{0, Color::white(1, 0)}, {0.5, Color::white(1, 0.75)}, {1, Color::white(1, 0)}},
        {x0, box.minY()}, {x0 + 95, box.maxY()});
    canvas.setBlendMode(BlendMode::Normal);
}

} // namespace wordmark

void SubtitleTextView::drawBrand(Canvas& canvas, const AttributedText& title,
                                 const Rect& bounds) const {
    const std::optional<wordmark::Placement> at = wordmark::place(canvas, title, bounds);
    if (!at)
        return; // the view stays transparent
    wordmark::drawBack(canvas, title, *at, bounds);
    canvas.save();
    wordmark::clipToGlyphs(canvas, title, *at);
    wordmark::drawFace(canvas, title, *at);
    wordmark::drawSheen(canvas, *at, brandPhase);
    canvas.restore();
}

void SubtitleTextView::drawBrandReusing(Canvas& canvas, const AttributedText& title,
                                        const Rect& bounds) const {
    BrandPictures& c = brandPictures_;
    const bool fresh =
        c.still && c.bounds == bounds && c.title == title && canvas.canDraw(*c.still);
    if (!fresh) {
        // Old pictures and sheen frames go before anything can fail, so none made for another
        // title, bounds or surface survives.
        c = {};
        const std::optional<wordmark::Placement> at = wordmark::place(canvas, title, bounds);
        if (!at)
            return; // the view stays transparent
        if (!recordBrand(canvas, title, bounds, *at)) {
            // A failed recording may have filled some of the pictures; clearing them makes the
            // next draw try again.
            c = {};
            drawBrand(canvas, title, bounds);
            return;
        }
    }
    if (!wordmark::sheenAt(brandPhase)) {
        canvas.drawPicture(*c.still);
        return;
    }
    // A repaint of the band (the sheen's usual frame) is kept: the next
    // cycle repaints the same band at the same phase.
    std::shared_ptr<const CanvasPicture>& frame = c.sheenFrame(brandPhase);
    if (frame && canvas.canDraw(*frame)) {
        canvas.drawPicture(*frame);
        return;
    }
    // When this is false, the same steps paint straight onto the canvas and nothing is kept.
    const bool keep = canvas.beginPictureOfShownPart();
    // The sheen is added to the face before the glyph clip cuts it out, as
    // drawBrand does: laid over the finished word it would light the soft
    // edges of the letters too.
    canvas.drawPicture(*c.back);
    canvas.save();
    wordmark::clipToGlyphs(canvas, title, c.at);
    canvas.drawPicture(*c.face);
    wordmark::drawSheen(canvas, c.at, brandPhase);
    canvas.restore();
    if (keep && (frame = canvas.endPicture()))
        canvas.drawPicture(*frame);
}

// Phases are compared exactly, so a slightly different one gets its own entry. The returned
// reference holds only until the next call that adds or clears frames.
std::shared_ptr<const CanvasPicture>& SubtitleTextView::BrandPictures::sheenFrame(double phase) {
    for (SheenFrame& f : sheenFrames)
        if (f.phase == phase)
            return f.picture;
    // A cycle's frames on the tick's grid are far fewer; phases off it
    // (a caller of its own) must not pile up.
    constexpr std::size_t kMostFrames = 128;
    if (sheenFrames.size() >= kMostFrames)
        sheenFrames.clear();
    return sheenFrames.emplace_back(SheenFrame{phase, nullptr}).picture;
}

// Recordings nest here: the outer one becomes the still frame, and the inner ones become the back
// and the face. After a failure the remaining steps are skipped, yet a recording that was begun is
// still ended and each save restored. The caller clears what a false return leaves behind.
bool SubtitleTextView::recordBrand(Canvas& canvas, const AttributedText& title, const Rect& bounds,
                                   const wordmark::Placement& at) const {
    BrandPictures& c = brandPictures_;
    if (!canvas.beginPicture())
        return false;
    // The still frame, recorded as a sheen frame draws it, with the two
    // pictures a sheen frame needs recorded where they are drawn.
    bool made = canvas.beginPicture();
    if (made) {
        canvas.save();
        wordmark::drawBack(canvas, title, at, bounds);
        canvas.restore();
        c.back = canvas.endPicture();
        made = c.back != nullptr;
    }
    if (made) {
        // Ending the inner recording only yields the picture; drawing it here puts it into the
        // outer one.
        canvas.drawPicture(*c.back);
        canvas.save();
        wordmark::clipToGlyphs(canvas, title, at);
        made = canvas.beginPicture();
        if (made) {
            canvas.save();
            wordmark::drawFace(canvas, title, at);
            canvas.restore();
            c.face = canvas.endPicture();
            made = c.face != nullptr;
        }
        if (made)
            canvas.drawPicture(*c.face);
        canvas.restore();
    }
    c.still = canvas.endPicture();
    if (!made || !c.still)
        return false;
    // The values that drawBrandReusing compares are stored only once all three pictures exist.
    c.bounds = bounds;
    c.title = title;
    c.at = at;
    return true;
}

} // namespace caplumina
