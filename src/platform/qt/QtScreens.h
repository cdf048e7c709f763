#pragma once
// Screens from QScreen, in points with the origin at the bottom-left corner of
// the primary screen (Qt's global coordinates start top-left).

#include "platform/Screens.h"

#include <QRect>

namespace caplumina {

class QtScreens final : public Screens {
public:
    std::optional<Rect> mainScreenFrame() const override;
    std::vector<Rect> screenFrames() const override;
};

/// Converts between Qt's global top-left rectangles and bottom-left frames.
Rect fromQtGlobal(const QRectF& r);
QRectF toQtGlobal(const Rect& r);

} // namespace caplumina
