#include "overlay/SubtitleTextView.h"

#include "platform/Canvas.h"

namespace caplumina {

ViewDelegate SubtitleTextView::delegate() {
    ViewDelegate d;
    d.draw = [this](Canvas& canvas, const Rect& bounds) { draw(canvas, bounds); };
    return d;
}

void SubtitleTextView::draw(Canvas& canvas, const Rect& bounds) const {
    if (brandMode) {
        if (!layers.empty())
            drawBrandReusing(canvas, layers[0], bounds);
        return;
    }
    brandPictures_.sheenFrames.clear(); // until the wordmark is back
    drawLayersReusing(canvas, bounds);
}

void SubtitleTextView::drawLayersReusing(Canvas& canvas, const Rect& bounds) const {
    TextPicture& t = textPicture_;
    if (layers.empty()) {
        t = {};
        return;
    }
    // The outline's shadow makes a cue costly to draw; its picture is only
    // composited when something else (the status line, the hover frame)
    // repaints across it.
    if (!(t.picture && t.bounds == bounds && t.layers == layers && canvas.canDraw(*t.picture))) {
        t = {};
        if (canvas.beginPicture()) {
            for (const AttributedText& layer : layers)
                canvas.drawText(layer, bounds);
            t = {bounds, layers, canvas.endPicture()};
        }
    }
    if (t.picture) {
        canvas.drawPicture(*t.picture);
        return;
    }
    for (const AttributedText& layer : layers)
        canvas.drawText(layer, bounds);
}

void SubtitleTextView::setBrandPhase(double phase) {
    const double before = brandPhase;
    brandPhase = phase;
    if (!brandMode || phase == before || !(wordmark::sheenAt(before) || wordmark::sheenAt(phase)))
        return;
    // With the pictures of what is on screen, only the sheen's old and new
    // places change; anything else redraws the whole view.
    const BrandPictures& c = brandPictures_;
    const bool current = view_ && c.still && !layers.empty() && c.title == layers[0] &&
                         view_->frame().width == c.bounds.width &&
                         view_->frame().height == c.bounds.height;
    if (!current) {
        setNeedsDisplay();
        return;
    }
    const Rect r = wordmark::sheenChange(c.at, before, phase);
    if (r.width <= 0)
        return; // the band is off the word both times
    view_->setNeedsDisplayInRect(r);
}

} // namespace caplumina
