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
    for (const AttributedText& layer : layers)
        canvas.drawText(layer, bounds);
}

void SubtitleTextView::setBrandPhase(double phase) {
    const bool changed =
        phase != brandPhase && (wordmark::sheenAt(brandPhase) || wordmark::sheenAt(phase));
    brandPhase = phase;
    if (changed && brandMode)
        setNeedsDisplay();
}

} // namespace caplumina
