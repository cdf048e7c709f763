#pragma once
// Screens from QScreen, in points with the origin at the bottom-left corner of
// the primary screen (Qt's global coordinates start top-left).

#include "platform/Screens.h"

#include <QObject>
#include <QRect>
#include <memory>

class QScreen;

namespace caplumina {

class QtScreens final : public Screens {
public:
    std::optional<Rect> mainScreenFrame() const override;
    std::vector<Rect> screenFrames() const override;
    std::vector<Rect> visibleFrames() const override;
    void setScreensChangedHandler(std::function<void()> handler) override;

private:
    void watch(QScreen* screen);
    void notifyChanged();

    std::function<void()> changed_;
    std::unique_ptr<QObject> context_; // owns the connections; gone with this object
};

/// Converts between Qt's global top-left rectangles and bottom-left frames.
Rect fromQtGlobal(const QRectF& r);
QRectF toQtGlobal(const Rect& r);

} // namespace caplumina
