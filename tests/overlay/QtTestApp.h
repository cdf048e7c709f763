#pragma once
// The one QApplication of a Qt test program, made on first use, with the
// font the tests draw with, and a picture painted through the Qt canvas.

#include "platform/Fonts.h"
#include "platform/qt/QtCanvas.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace caplumina::test {

/// The family of the font file the tests ship (tests/fonts): pixels must not
/// depend on which fonts the machine has, so every drawn text names it.
inline constexpr const char* kTestFamily = "Caplumina Test Sans";

inline QApplication& qtTestApp() {
    static int argc = 1;
    static char name[] = "overlay_qt_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's thread storage goes before a static
    // application would, and its destructor unloads the application fonts.
    static QApplication& app = *new QApplication(argc, argv);
    static const bool fontLoaded = [] {
        const int id = QFontDatabase::addApplicationFont(CAPLUMINA_TEST_FONT);
        if (id < 0 || !QFontDatabase::applicationFontFamilies(id).contains(kTestFamily)) {
            std::fprintf(stderr, "cannot load the test font %s\n", CAPLUMINA_TEST_FONT);
            std::abort();
        }
        return true;
    }();
    (void)fontLoaded;
    return app;
}

/// The system's fonts as the tests see them: every name and the system font
/// are the shipped test font, in the weight asked for; a name that says
/// "Condensed" or "Narrow" gets it condensed, as an installed face would be.
class TestFonts final : public Fonts {
public:
    std::optional<Font> fontNamed(const std::string& name, double pointSize) const override {
        const bool condensed =
            name.find("Condensed") != std::string::npos || name.find("Narrow") != std::string::npos;
        return Font{kTestFamily, pointSize, FontWeight::Regular, condensed};
    }
    Font systemFont(double pointSize, FontWeight weight) const override {
        return Font{kTestFamily, pointSize, weight};
    }
};

/// The largest difference in any channel between two images (256 for two sizes).
inline int largestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                              std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

/// A transparent picture of `size` with what `draw` paints on a Qt canvas over it.
inline QImage paintQt(const QSize& size, const std::function<void(QtCanvas&)>& draw) {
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

/// The same with a canvas of the portable interface.
inline QImage paint(const QSize& size, const std::function<void(Canvas&)>& draw) {
    return paintQt(size, [&](QtCanvas& c) { draw(c); });
}

} // namespace caplumina::test
