// What the Qt canvas actually paints: outline, band, wordmark, sheen.

#include "QtTestApp.h"
#include "core/Controller.h"
#include "overlay/PanelBackdropView.h"
#include "overlay/SubtitlePanel.h"
#include "overlay/SubtitleTextView.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtPanelWindow.h"
#include "platform/qt/QtText.h"
#include "platform/qt/QtTextMeasure.h"
#include "platform/qt/SettingsStore.h"
#include "support/Fakes.h"
#include "support/OverlayFakes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace caplumina {
namespace {

QApplication& qapp() {
    return test::qtTestApp();
}

/// The test fakes with the shipped test font, Qt's text measurement and
/// (optionally) windows.
struct QtFixture {
    test::TestPlatform tp;
    test::TestFonts fonts;
    QtTextMeasure measure;
    QTemporaryDir dir;
    SettingsStore settings{dir.filePath("s.ini")};
    QtWindowSystem qtWindows{settings};
    Platform platform;
    std::unique_ptr<Controller> c;

    explicit QtFixture(bool realWindows, long long bg = 0, double stroke = 7)
        : platform{tp.platformWith(
              {realWindows ? &static_cast<WindowSystem&>(qtWindows) : nullptr, &fonts, &measure})} {
        qapp();
        tp.defaults.stored["BGMode"] = bg;
        tp.defaults.stored["StrokeWidth"] = stroke;
        c = std::make_unique<Controller>(platform, std::nullopt);
    }
};

using test::paint;

QImage drawView(const SubtitleTextView& v, const QSize& size) {
    return paint(size, [&](Canvas& c) {
        v.draw(c, {0, 0, double(size.width()), double(size.height())});
    });
}

struct Census {
    int white = 0; // opaque, bright
    int dark = 0;  // mostly opaque, dark
    int inked = 0; // anything painted
};

Census census(const QImage& img, const QRect& area = QRect()) {
    Census n;
    const QRect r = area.isNull() ? img.rect() : area;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.alpha() > 0)
                ++n.inked;
            if (c.alpha() > 230 && c.red() > 230 && c.green() > 230 && c.blue() > 230)
                ++n.white;
            if (c.alpha() > 128 && c.lightness() < 60)
                ++n.dark;
        }
    return n;
}

TEST(OverlayPixels, OutlineStylePutsDarkEdgesAroundWhiteGlyphs) {
    QtFixture f(false, 0, 7);
    SubtitleTextView v;
    v.layers = f.c->attributedLayers("HELLO \u4f60\u597d", false);
    ASSERT_EQ(v.layers.size(), 2u);
    const QImage img = drawView(v, QSize(552, 60));
    const Census n = census(img);
    EXPECT_GT(n.white, 200);
    EXPECT_GT(n.dark, 100);
    // The edge: white glyph pixels have dark neighbours on the outside.
    int edges = 0;
    for (int y = 1; y < img.height() - 1; ++y)
        for (int x = 1; x < img.width() - 1; ++x) {
            const QColor c = img.pixelColor(x, y);
            const QColor left = img.pixelColor(x - 1, y);
            if (c.red() > 230 && c.alpha() > 230 && left.alpha() > 128 && left.lightness() < 90)
                ++edges;
        }
    EXPECT_GT(edges, 10);
}

TEST(OverlayPixels, StrokeZeroPaintsNeitherOutlineNorShadow) {
    QtFixture f(false, 0, 0);
    SubtitleTextView v;
    v.layers = f.c->attributedLayers("HELLO \u4f60\u597d", false);
    ASSERT_EQ(v.layers.size(), 1u);
    const Census n = census(drawView(v, QSize(552, 60)));
    EXPECT_GT(n.white, 200);
    EXPECT_EQ(n.dark, 0);
}

TEST(OverlayPixels, MeasuredBlockHoldsTheDrawnInkAndGrowsByLines) {
    QtFixture f(false, 1, 0);
    const auto one = f.c->attributedLayers("Hello there", false).back();
    const auto two = f.c->attributedLayers("Hello there\n\u4f60\u597d\u518d\u89c1", false).back();
    const Rect r1 = f.measure.boundingRect(one, {552, 2000});
    const Rect r2 = f.measure.boundingRect(two, {552, 2000});
    EXPECT_GT(r1.height, 28);
    EXPECT_LT(r1.height, 28 * 1.6);
    EXPECT_NEAR(r2.height, 2 * r1.height, r1.height * 0.35);
    EXPECT_GT(r1.width, 100);
    EXPECT_LT(r1.width, 552);
    // Drawn into a tall view, the ink sits in the measured block at its top.
    SubtitleTextView v;
    v.layers = {two};
    const QImage img = drawView(v, QSize(552, 200));
    int lowest = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y).alpha() > 0)
                lowest = y;
    EXPECT_GT(lowest, r1.height * 0.9);
    EXPECT_LE(lowest, r2.height + 1);
    // A line longer than the width wraps into more lines.
    const auto longLine = f.c->attributedLayers(std::string(120, 'w'), false).back();
    EXPECT_GT(f.measure.boundingRect(longLine, {552, 2000}).height, 2.5 * r1.height);
}

std::unique_ptr<SubtitleTextView> brandView(QtFixture& f, double phase,
                                            const std::string& text = "Caplumina") {
    auto v = std::make_unique<SubtitleTextView>();
    v->layers = f.c->attributedLayers(text, true);
    v->brandMode = true;
    v->brandPhase = phase;
    return v;
}

TEST(OverlayPixels, WordmarkHasRulesOnAWidePanelAndNoneOnANarrowOne) {
    QtFixture f(false);
    for (int width : {612, 330}) {
        const auto v = brandView(f, 0.5);
        const QImage img = drawView(*v, QSize(width, 97));
        Rect g;
        paint(QSize(1, 1), [&](Canvas& c) { g = c.lineGlyphBounds(v->layers[0]); });
        const double left = (width - g.width) / 2;         // the word's left edge
        const int mid = static_cast<int>(97 - (97.0 / 2)); // the wordmark's middle row
        const int x1 = static_cast<int>(left) - 26;        // clear of the outline and shadow
        const Census beside = census(img, QRect(0, mid - 3, std::max(1, x1), 7));
        if (width == 612) {
            EXPECT_GT(beside.inked, 100) << "rules and finial";
            EXPECT_GT(census(img, QRect(0, mid - 1, x1, 3)).white, 0) << "bright rule end";
        } else {
            ASSERT_GT(x1, 0);
            EXPECT_EQ(beside.inked, 0);
        }
        EXPECT_GT(census(img).inked, 1000) << "the word itself";
    }
}

TEST(OverlayPixels, SheenBrightensTheWordAtPhaseZeroPointOneOnly) {
    QtFixture f(false);
    auto brightness = [&](double phase) {
        const QImage img = drawView(*brandView(f, phase), QSize(612, 97));
        double sum = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                sum += img.pixelColor(x, y).lightnessF() * img.pixelColor(x, y).alphaF();
        return std::make_pair(sum, img);
    };
    const auto [sheen, a] = brightness(0.1);
    const auto [none, b] = brightness(0.5);
    const auto [later, c] = brightness(0.9);
    EXPECT_GT(sheen, none * 1.03);
    // Without the sheen every frame is the same: the texture has a fixed seed.
    EXPECT_EQ(b, c);
    EXPECT_NE(a, b);
}

// The view keeps the still wordmark as pictures and adds only the sheen; its
// frames must look like the wordmark drawn pass by pass, at every phase,
// after a resize, at another pixel density and over the hover frame.
TEST(OverlayPixels, WordmarkFromPicturesMatchesTheWholeDrawing) {
    QtFixture f(false);
    const auto v = brandView(f, 0);
    TextOutlineCache cache; // kept between paints as the panel's view keeps it
    auto frame = [&](const QSize& size, double dpr, const QColor& under, bool fromPictures) {
        QImage img(
            QSize(static_cast<int>(size.width() * dpr), static_cast<int>(size.height() * dpr)),
            QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(under);
        {
            QPainter p(&img);
            QtCanvas canvas(p, QSizeF(size), dpr, &cache);
            const Rect bounds{0, 0, double(size.width()), double(size.height())};
            if (fromPictures)
                v->draw(canvas, bounds);
            else
                v->drawBrand(canvas, v->layers[0], bounds);
        }
        return img;
    };
    const QColor clear = Qt::transparent;
    const QColor hoverFrame = QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.22f);
    struct Case {
        QSize size;
        double dpr;
        QColor under;
        double phase;
        int tolerance;
    } cases[] = {
        {{612, 97}, 1, clear, 0.0, 0},
        {{612, 97}, 1, clear, 0.1, 0},
        {{612, 97}, 1, clear, 0.3, 0},
        {{612, 97}, 1, clear, 0.44, 0},
        {{612, 97}, 1, clear, 0.5, 0},
        {{612, 97}, 1, clear, 0.9, 0},
        {{732, 127}, 1, clear, 0.2, 0},
        {{732, 127}, 1, clear, 0.7, 0}, // resized
        {{332, 97}, 1, clear, 0.25, 0}, // narrow: no rules
        {{612, 97}, 2, clear, 0.15, 0},
        {{612, 97}, 2, clear, 0.6, 0},
        // Over the hover frame the pictures are composited in one step instead
        // of pass by pass: the sums are the same, their rounding differs a little.
        {{612, 97}, 1, hoverFrame, 0.0, 3},
        {{612, 97}, 1, hoverFrame, 0.1, 3},
        {{612, 97}, 1, hoverFrame, 0.3, 3},
        {{612, 97}, 1, hoverFrame, 0.44, 3},
        {{612, 97}, 1, hoverFrame, 0.6, 3},
        {{612, 97}, 1, hoverFrame, 0.9, 3},
        {{612, 97}, 2, hoverFrame, 0.2, 3},
    };
    for (const Case& k : cases) {
        v->brandPhase = k.phase;
        const QImage cached = frame(k.size, k.dpr, k.under, true);
        const QImage whole = frame(k.size, k.dpr, k.under, false);
        ASSERT_EQ(cached.size(), whole.size());
        const int diff = test::largestDifference(cached, whole);
        EXPECT_LE(diff, k.tolerance)
            << k.size.width() << "x" << k.size.height() << " @" << k.dpr << " phase " << k.phase;
        EXPECT_GT(census(cached).inked, 1000);
    }
}

// As the panel repaints: only the parts the view asks for are cleared and
// drawn again, the rest of the window keeps the last frame. Every frame of a
// sheen sweep must come out as if drawn whole.
TEST(OverlayPixels, WordmarkRepaintedInPartsMatchesWholeFrames) {
    QtFixture f(false);
    SubtitleTextView v;
    auto view = std::make_unique<test::RectRecordingView>(Rect{0, 22, 612, 97});
    test::RectRecordingView& seen = *view;
    v.attach(std::move(view));
    v.layers = f.c->attributedLayers("Caplumina", true);
    v.brandMode = true;
    v.brandPhase = 0.9;
    const QSize size(612, 97);
    const Rect bounds{0, 0, 612, 97};
    TextOutlineCache cache;
    QImage screen(size, QImage::Format_ARGB32_Premultiplied);
    auto repaint = [&](const QRect& area) {
        QPainter p(&screen);
        p.setClipRect(area);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(area, Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        QtCanvas canvas(p, QSizeF(size), 1.0, &cache);
        v.draw(canvas, bounds);
    };
    screen.fill(Qt::transparent);
    repaint(screen.rect());
    int partial = 0, full = 0;
    for (int step = 0; step <= 60; ++step) {
        const double phase = std::fmod(0.95 + step * 0.01, 1.0);
        const int requests = seen.displayRequests;
        const std::size_t rects = seen.rects.size();
        v.setBrandPhase(phase);
        if (seen.rects.size() > rects) {
            const Rect& r = seen.rects.back();
            repaint(QRectF(r.x, 97 - r.maxY(), r.width, r.height).toAlignedRect());
            ++partial;
        } else if (seen.displayRequests > requests) {
            repaint(screen.rect());
            ++full;
        }
        const QImage whole = paint(size, [&](Canvas& c) { v.drawBrand(c, v.layers[0], bounds); });
        ASSERT_EQ(test::largestDifference(screen, whole), 0) << "phase " << phase;
    }
    // Parts only, for the sweep across the word (the band's first frames lie
    // left of it and change nothing) and the frame after it.
    EXPECT_EQ(full, 0);
    EXPECT_GE(partial, 35);
}

TEST(OverlayPixels, TitleOfSpacesPaintsNothing) {
    QtFixture f(false);
    const QImage img = drawView(*brandView(f, 0.1, "   "), QSize(612, 97));
    EXPECT_EQ(census(img).inked, 0);
}

QImage grabPanel(QtFixture& f) {
    auto& w = static_cast<QtPanelWindow&>(f.c->panel->window()).widget();
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

TEST(OverlayPixels, BandStyleShowsTheDarkBandBehindTheText) {
    for (long long bg : {1LL, 0LL}) {
        QtFixture f(true, bg, 7);
        f.c->render("Hello there", false);
        const Rect band = f.c->band->frame();
        const QImage img = grabPanel(f);
        // Inside the band, left of the text: 78 % black; without it, nothing.
        const int x = static_cast<int>(band.x + 6);
        const int y = static_cast<int>(img.height() - (band.y + band.height / 2));
        const QColor c = img.pixelColor(x, y);
        if (bg == 1) {
            EXPECT_NEAR(c.alpha(), 0.78 * 255, 3);
            EXPECT_EQ(c.red(), 0);
        } else {
            EXPECT_EQ(c.alpha(), 0);
        }
    }
}

TEST(OverlayPixels, HoverFrameFadesInWithItsBorder) {
    QtFixture f(true);
    f.c->backdrop->onHover(true);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 1000 && f.c->backdrop->view().alphaValue() < 1)
        qapp().processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(f.c->backdrop->view().alphaValue(), 1);
    const QImage img = grabPanel(f);
    const QColor border = img.pixelColor(img.width() / 2, 0);
    const QColor inside = img.pixelColor(img.width() / 2, img.height() / 2 - 20);
    EXPECT_NEAR(inside.alpha(), 0.22 * 255, 3);
    EXPECT_GT(border.alpha(), 0.3 * 255);
    EXPECT_GT(border.lightness(), 180);
}

} // namespace
} // namespace caplumina
