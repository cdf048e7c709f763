#pragma once
// The one QApplication of a Qt test program, made on first use, and a
// picture painted through the Qt canvas.

#include "platform/qt/QtCanvas.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <functional>

namespace caplumina::test {

inline QApplication& qtTestApp() {
    static int argc = 1;
    static char name[] = "overlay_qt_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

/// A transparent picture of `size` with what `draw` paints on a canvas over it.
inline QImage paint(const QSize& size, const std::function<void(Canvas&)>& draw) {
    qtTestApp();
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        QtCanvas canvas(p, QSizeF(size), 1.0);
        draw(canvas);
    }
    return img;
}

} // namespace caplumina::test
