#pragma once
// Text layout measurements.

#include "platform/AttributedText.h"
#include "platform/Geometry.h"

namespace caplumina {

class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    /// The rectangle the text occupies laid out as a block wrapped at
    /// `size.width` (lines from the top, as from the line-fragment origin).
    virtual Rect boundingRect(const AttributedText& text, const Size& size) const = 0;
};

} // namespace caplumina
