#pragma once
// TextMeasure on Qt's text layout, the same layout the canvas draws.

#include "platform/TextMeasure.h"

namespace caplumina {

class QtTextMeasure final : public TextMeasure {
public:
    Rect boundingRect(const AttributedText& text, const Size& size) const override;
};

} // namespace caplumina
