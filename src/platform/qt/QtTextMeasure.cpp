/*
 * Measures text by its wrapped block layout; only the width limits it.
 */
#include "platform/qt/QtTextMeasure.h"

#include "platform/qt/QtText.h"

namespace caplumina {

Rect QtTextMeasure::boundingRect(const AttributedText& text, const Size& size) const {
    const Size s = blockSize(text, size.width);
    return {0, 0, s.width, s.height};
}

} // namespace caplumina
