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
            drawBrand(canvas, layers[0], bounds);
        return;
    }
    for (const AttributedText& layer : layers)
        canvas.drawText(layer, bounds);
}

} // namespace caplumina
