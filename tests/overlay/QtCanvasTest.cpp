// The Qt canvas's primitives: blurred shadows, plus-lighter, unextended
// gradients, clipping to text, and the text layouts a view keeps.

#include "platform/qt/QtCanvas.h"

#include "QtTestApp.h"
#include "core/StatusLine.h"
#include "platform/qt/QtText.h"

#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

namespace caplumina {
namespace {

using test::paint;

int alphaAt(const QImage& img, int x, int yUp) {
    return qAlpha(img.pixel(x, img.height() - 1 - yUp));
}

TEST(QtCanvas, ShadowsAreBlurredAndOffsetDownwards) {
    const QImage img = paint(QSize(100, 100), [](Canvas& c) {
        c.setShadow({0, -2.5}, 7, Color::white(0, 0.65));
        c.setFillColor(Color::white(1, 1));
        c.fillRect({30, 30, 40, 40});
    });
    // Below the rectangle the shadow fades with distance: soft, not a hard copy.
    const int near = alphaAt(img, 50, 28);
    const int mid = alphaAt(img, 50, 24);
    const int far = alphaAt(img, 50, 14);
    EXPECT_GT(near, mid);
    EXPECT_GT(mid, far);
    EXPECT_GT(mid, 0);
    EXPECT_LT(near, static_cast<int>(0.65 * 255));
    // The offset pushes it down: more shadow below than above.
    EXPECT_GT(alphaAt(img, 50, 27), alphaAt(img, 50, 72));
    EXPECT_EQ(alphaAt(img, 50, 50), 255); // the shape itself on top
    // Restoring the state ends the shadow.
    const QImage plain = paint(QSize(100, 100), [](Canvas& c) {
        c.save();
        c.setShadow({0, -2.5}, 7, Color::white(0, 0.65));
        c.restore();
        c.fillRect({30, 30, 40, 40});
    });
    EXPECT_EQ(alphaAt(plain, 50, 27), 0);
}

TEST(QtCanvas, PlusLighterAddsAndNormalCovers) {
    const QImage img = paint(QSize(20, 10), [](Canvas& c) {
        c.setFillColor(Color::white(0.4, 1));
        c.fillRect({0, 0, 20, 10});
        c.setBlendMode(BlendMode::PlusLighter);
        c.setFillColor(Color::white(0.4, 1));
        c.fillRect({0, 0, 10, 10});
        c.setBlendMode(BlendMode::Normal);
        c.setFillColor(Color::white(0.4, 1));
        c.fillRect({10, 0, 10, 10});
    });
    EXPECT_NEAR(qRed(img.pixel(5, 5)), 204, 2);  // 0.4 + 0.4
    EXPECT_NEAR(qRed(img.pixel(15, 5)), 102, 2); // covered, not added
}

TEST(QtCanvas, LinearGradientIsNotExtendedPastItsEnds) {
    const QImage img = paint(QSize(300, 20), [](Canvas& c) {
        c.drawLinearGradient({{0, Color::white(1, 1)}, {1, Color::white(1, 1)}}, {100, 0},
                             {200, 0});
    });
    EXPECT_EQ(alphaAt(img, 50, 10), 0);
    EXPECT_EQ(alphaAt(img, 150, 10), 255);
    EXPECT_EQ(alphaAt(img, 250, 10), 0);
    const QImage rect = paint(QSize(100, 10), [](Canvas& c) {
        c.drawGradientInRect(Color::white(1, 0), Color::white(1, 1), {0, 0, 100, 10});
    });
    EXPECT_LT(alphaAt(rect, 2, 5), 20); // the start colour at the left edge
    EXPECT_GT(alphaAt(rect, 97, 5), 235);
}

TEST(QtCanvas, ClippingToTextConfinesLaterDrawingToTheGlyphs) {
    TextAttributes a;
    a.font = Font{test::kTestFamily, 60, FontWeight::Black};
    a.foregroundFromContext = true;
    const AttributedText line("I", a);
    Rect g;
    const QImage img = paint(QSize(120, 100), [&](Canvas& c) {
        g = c.lineGlyphBounds(line);
        c.save();
        c.setTextPosition({40, 20});
        c.setTextDrawingMode(TextDrawingMode::Clip);
        c.drawLine(line);
        c.setFillColor(Color::white(1, 1));
        c.fillRect({0, 0, 120, 100});
        c.restore();
        c.fillRect({0, 0, 5, 5}); // after the restore the clip is gone
    });
    ASSERT_GT(g.width, 3);
    const int cx = static_cast<int>(40 + g.x + g.width / 2);
    const int cy = static_cast<int>(20 + g.y + g.height / 2);
    EXPECT_EQ(alphaAt(img, cx, cy), 255);
    EXPECT_EQ(alphaAt(img, 110, cy), 0);
    EXPECT_EQ(alphaAt(img, cx, 95), 0);
    EXPECT_EQ(alphaAt(img, 2, 2), 255);
}

TEST(QtCanvas, StrokeModeOutlinesAndFillModeTakesTheContextColour) {
    TextAttributes a;
    a.font = Font{test::kTestFamily, 60, FontWeight::Black};
    a.foregroundFromContext = true;
    const AttributedText line("O", a);
    Rect g;
    auto draw = [&](TextDrawingMode mode) {
        return paint(QSize(120, 100), [&](Canvas& c) {
            g = c.lineGlyphBounds(line);
            c.setTextDrawingMode(mode);
            c.setFillColor(Color::rgb(1, 0, 0));
            c.setStrokeColor(Color::rgb(0, 0, 1));
            c.setLineWidth(3);
            c.setTextPosition({30, 20});
            c.drawLine(line);
        });
    };
    const QImage fill = draw(TextDrawingMode::Fill);
    const QImage stroke = draw(TextDrawingMode::Stroke);
    // The ring of the O at its left side, the hole in its middle.
    const int ringX = static_cast<int>(30 + g.x + 4);
    const int midY = static_cast<int>(20 + g.y + g.height / 2);
    const QRgb f = fill.pixel(ringX, fill.height() - 1 - midY);
    EXPECT_EQ(qAlpha(f), 255);
    EXPECT_GT(qRed(f), 240);
    EXPECT_EQ(qBlue(f), 0);
    int blue = 0;
    for (int x = 0; x < stroke.width(); ++x)
        if (qBlue(stroke.pixel(x, stroke.height() - 1 - midY)) > 200)
            ++blue;
    EXPECT_GE(blue, 4); // two edges on each side of the ring
    EXPECT_EQ(qRed(stroke.pixel(ringX + 1, stroke.height() - 1 - midY)), 0);
}

// Pictures: recorded off the canvas, drawn back as the drawing itself would
// have been, refused on another surface.
TEST(QtCanvas, PicturesRecordOffTheCanvasAndDrawBackTheSamePixels) {
    TextAttributes a;
    a.font = Font{test::kTestFamily, 60, FontWeight::Black};
    a.foregroundFromContext = true;
    const AttributedText line("Ag", a);
    auto scene = [&](Canvas& c) {
        c.setShadow({0, -2.5}, 7, Color::white(0, 0.65));
        c.setFillColor(Color::rgb(0.4, 0.5, 0.6));
        c.fillRect({10, 10, 50, 30});
        c.save();
        c.setTextPosition({20, 25});
        c.setTextDrawingMode(TextDrawingMode::Clip);
        c.drawLine(line);
        c.setShadow({0, 0}, 0, Color::clear());
        c.drawLinearGradient({{0, Color::white(1, 0)}, {1, Color::white(1, 1)}}, {20, 0},
                             {110, 60});
    };
    const QImage direct = paint(QSize(140, 100), [&](Canvas& c) {
        scene(c);
        c.restore();
    });
    std::shared_ptr<const CanvasPicture> whole, inClip;
    const QImage recorded = paint(QSize(140, 100), [&](Canvas& c) {
        ASSERT_TRUE(c.beginPicture());
        scene(c); // leaves its save open: the picture's end restores it
        whole = c.endPicture();
        ASSERT_TRUE(whole);
        c.restore(); // nothing left to restore
    });
    EXPECT_EQ(recorded, paint(QSize(140, 100), [](Canvas&) {})); // nothing reached the canvas
    EXPECT_EQ(paint(QSize(140, 100), [&](Canvas& c) { c.drawPicture(*whole); }), direct);

    // Recorded inside a clip, drawn back inside the same clip.
    const QImage clipped = paint(QSize(140, 100), [&](Canvas& c) {
        c.save();
        c.setTextPosition({20, 25});
        c.setTextDrawingMode(TextDrawingMode::Clip);
        c.drawLine(line);
        ASSERT_TRUE(c.beginPicture());
        c.restore(); // a save from before the picture: ignored while recording
        c.fillRect({0, 0, 140, 100});
        inClip = c.endPicture();
        c.drawPicture(*inClip);
        c.restore();
    });
    const QImage clippedDirect = paint(QSize(140, 100), [&](Canvas& c) {
        c.save();
        c.setTextPosition({20, 25});
        c.setTextDrawingMode(TextDrawingMode::Clip);
        c.drawLine(line);
        c.fillRect({0, 0, 140, 100});
        c.restore();
    });
    EXPECT_EQ(clipped, clippedDirect);
    // Ink inside the glyphs' box only (the clip), and plenty of it.
    Rect g;
    paint(QSize(1, 1), [&](Canvas& c) { g = c.lineGlyphBounds(line); });
    int inside = 0, outside = 0;
    for (int x = 0; x < clipped.width(); ++x)
        for (int y = 0; y < clipped.height(); ++y) {
            if (alphaAt(clipped, x, y) == 0)
                continue;
            const bool in = x >= 20 + g.x - 1 && x <= 20 + g.x + g.width + 1 && y >= 25 + g.y - 1 &&
                            y <= 25 + g.y + g.height + 1;
            ++(in ? inside : outside);
        }
    EXPECT_GT(inside, 300);
    EXPECT_EQ(outside, 0);

    // Another size or pixel density: refused, and drawing it paints nothing.
    QImage other(QSize(150, 100), QImage::Format_ARGB32_Premultiplied);
    other.fill(Qt::transparent);
    {
        QPainter p(&other);
        QtCanvas c(p, QSizeF(150, 100), 1.0);
        EXPECT_FALSE(c.canDraw(*whole));
        c.drawPicture(*whole);
        QtCanvas dense(p, QSizeF(140, 100), 2.0);
        EXPECT_FALSE(dense.canDraw(*whole));
        QtCanvas same(p, QSizeF(140, 100), 1.0);
        EXPECT_TRUE(same.canDraw(*whole));
    }
    EXPECT_EQ(other, paint(QSize(150, 100), [](Canvas&) {}));
}

// The status line as Qt lays it out: a title holding U+202E (RIGHT-TO-LEFT
// OVERRIDE) cannot mirror the clock after it, "05:45" never reads "54:50".
TEST(StatusLineLayout, TitleCannotReorderTheRestOfTheLine) {
    test::qtTestApp();
    auto clockAdvancesRightwards = [](const std::string& line) {
        const QString text = QString::fromStdString(line);
        QTextLayout layout(text, QFont(test::kTestFamily, 13));
        layout.beginLayout();
        const QTextLine row = layout.createLine();
        layout.endLayout();
        const int at = text.indexOf("05:45");
        return row.cursorToX(at) < row.cursorToX(at + 1) &&
               row.cursorToX(at + 3) < row.cursorToX(at + 4);
    };
    const std::string evil = "\u202eevil";
    EXPECT_FALSE(clockAdvancesRightwards("\u21c4 " + evil + "  05:45 \u00b7 a.srt")); // the fault
    EXPECT_TRUE(clockAdvancesRightwards(statusLine(true, evil, 345, std::nullopt, 0, 1)));
    EXPECT_TRUE(clockAdvancesRightwards(
        statusLine(true, "\u05e9\u05dc\u05d5\u05dd 2", 345, std::string("/s/a.srt"), 0, 1)));
}

// A paint that shows only a band of the surface (a sheen frame) may keep the
// glyph clip's layer to that band: the band's pixels come out the same, and
// pictures recorded meanwhile still hold everything.
// A gradient with clear ends is filled only where the painter reaches (a
// clip layer, the shown pixels), one with a colour at an end as a strip; both
// come out as on the whole surface, in and out of a clip.
TEST(QtCanvas, ALimitToShownPixelsKeepsThemAndPicturesWhole) {
    test::qtTestApp();
    TextAttributes a;
    a.font = Font{test::kTestFamily, 60, FontWeight::Bold};
    a.foregroundFromContext = true;
    const AttributedText line("Ag", a);
    const std::vector<GradientStop> kinds[] = {
        {{0, Color::white(1, 0)}, {1, Color::white(1, 1)}},
        {{0, Color::white(1, 0)}, {0.5, Color::white(1, 0.75)}, {1, Color::white(1, 0)}},
    };
    for (const std::vector<GradientStop>& stops : kinds) {
        SCOPED_TRACE(stops.size());
        auto clipped = [&](Canvas& c) {
            c.drawLinearGradient(stops, {0, 70}, {30, 100}); // outside the clip, y up
            c.save();
            c.setTextPosition({20, 25});
            c.setTextDrawingMode(TextDrawingMode::Clip);
            c.drawLine(line);
            c.setBlendMode(BlendMode::PlusLighter);
            c.drawLinearGradient(stops, {20, 0}, {110, 60});
            c.restore();
        };
        const QSize size(140, 100);
        const QRect band(30, 0, 24, 100); // y-down pixels
        auto render = [&](const std::function<void(QtCanvas&)>& draw) {
            return test::paintQt(size, draw);
        };
        const QImage whole = render([&](QtCanvas& c) { clipped(c); });
        const QImage limited = render([&](QtCanvas& c) {
            c.limitTo(band);
            clipped(c);
        });
        // Alike to within the rounding of the gradient's steps, which start
        // where each layer's rows start.
        int worst = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x) {
                const QRgb l = limited.pixel(x, y), w = whole.pixel(x, y);
                worst =
                    std::max({worst, std::abs(qAlpha(l) - qAlpha(w)), std::abs(qRed(l) - qRed(w)),
                              std::abs(qGreen(l) - qGreen(w)), std::abs(qBlue(l) - qBlue(w))});
            }
        EXPECT_LE(worst, 1);
        int shown = 0, above = 0;
        for (int y = 0; y < size.height(); ++y)
            shown += qAlpha(whole.pixel(40, y)) > 0;
        for (int x = band.left(); x <= band.right(); ++x)
            above += qAlpha(whole.pixel(x, 10)) > 0;
        EXPECT_GT(shown, 0); // the band crosses the glyphs
        EXPECT_GT(above, 0); // and the gradient above them

        std::shared_ptr<const CanvasPicture> picture;
        render([&](QtCanvas& c) {
            c.limitTo(band);
            ASSERT_TRUE(c.beginPicture());
            clipped(c);
            picture = c.endPicture();
        });
        ASSERT_TRUE(picture);
        EXPECT_EQ(render([&](QtCanvas& c) { c.drawPicture(*picture); }), whole);

        // A picture of the shown part holds only that part: drawn again where
        // a draw shows it (or less of it), it gives its pixels; it cannot be
        // drawn where a draw shows more.
        std::shared_ptr<const CanvasPicture> part;
        render([&](QtCanvas& c) {
            EXPECT_FALSE(c.beginPictureOfShownPart()); // the whole surface shows
            c.limitTo(band);
            ASSERT_TRUE(c.beginPictureOfShownPart());
            clipped(c);
            part = c.endPicture();
        });
        ASSERT_TRUE(part);
        const QImage again = render([&](QtCanvas& c) {
            c.limitTo(band);
            ASSERT_TRUE(c.canDraw(*part));
            c.drawPicture(*part);
        });
        EXPECT_LE(test::largestDifference(again.copy(band), limited.copy(band)), 1);
        EXPECT_EQ(again.copy(0, 0, band.left(), size.height()),
                  render([](QtCanvas&) {}).copy(0, 0, band.left(), size.height()));
        render([&](QtCanvas& c) {
            EXPECT_FALSE(c.canDraw(*part));
            c.limitTo(band.adjusted(-1, 0, 0, 0));
            EXPECT_FALSE(c.canDraw(*part));
            c.limitTo(band.adjusted(2, 0, -2, 0));
            EXPECT_TRUE(c.canDraw(*part));
        });
    }
}

// Paints that clip to text with a ClipCoverageCache come out pixel for pixel
// as without, through bands that move over the letters, other letters or
// another position (the cache made anew), at each pixel ratio.
TEST(ClipCoverageCache, PaintsComeOutAsWithoutIt) {
    test::qtTestApp();
    TextAttributes a;
    a.font = Font{test::kTestFamily, 60, FontWeight::Bold};
    a.foregroundFromContext = true;
    const AttributedText ag("Ag", a), wm("Wm", a);
    const QSizeF size(140, 100);
    struct Frame {
        const AttributedText* line;
        Point at;
        QRect band; // y-down points; empty: the whole surface
    };
    const Frame frames[] = {
        {&ag, {20, 25}, {}},
        {&ag, {20, 25}, {30, 0, 24, 100}},
        {&ag, {20, 25}, {38, 0, 24, 100}},
        {&ag, {20, 25}, {0, 0, 12, 100}},
        {&ag, {22, 25}, {38, 0, 24, 100}},
        {&wm, {22, 25}, {38, 0, 24, 100}},
        {&wm, {22, 25}, {}},
        {&ag, {20, 25}, {60, 10, 30, 40}},
    };
    for (const double dpr : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(dpr);
        ClipCoverageCache cache;
        int index = 0;
        for (const Frame& f : frames) {
            SCOPED_TRACE(index++);
            auto render = [&](ClipCoverageCache* clips) {
                QImage img((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
                img.setDevicePixelRatio(dpr);
                img.fill(Qt::transparent);
                QPainter p(&img);
                if (!f.band.isEmpty())
                    p.setClipRect(f.band);
                QtCanvas c(p, size, dpr, nullptr, clips);
                if (!f.band.isEmpty())
                    c.limitTo(QRectF(f.band.x() * dpr, f.band.y() * dpr, f.band.width() * dpr,
                                     f.band.height() * dpr)
                                  .toAlignedRect());
                c.save();
                c.setTextPosition(f.at);
                c.setTextDrawingMode(TextDrawingMode::Clip);
                c.drawLine(*f.line);
                c.drawLinearGradient({{0, Color::white(1, 0)}, {1, Color::white(1, 1)}}, {20, 0},
                                     {110, 60});
                c.restore();
                return img;
            };
            const QImage plain = render(nullptr);
            // Exact where the pixel ratio is whole; at 1.5 the rasterizer
            // may round an edge pixel's coverage the other way.
            const int allowed = dpr == std::floor(dpr) ? 0 : 1;
            EXPECT_LE(test::largestDifference(render(&cache), plain), allowed);
            EXPECT_LE(test::largestDifference(render(&cache), plain), allowed); // from the cache
        }
    }
}

TEST(TextOutlineCache, SameTextComesBackAndOtherTextIsLaidOutAfresh) {
    test::qtTestApp();
    TextAttributes a;
    a.font = Font{test::kTestFamily, 28};
    const AttributedText first("first", a), second("second, longer", a);
    TextOutlineCache cache;
    const TextOutline f1 = cache.get(first, std::nullopt);
    const TextOutline s1 = cache.get(second, std::nullopt);
    const TextOutline f2 = cache.get(first, std::nullopt);
    EXPECT_EQ(f1.runs.at(0).path, f2.runs.at(0).path);
    EXPECT_NE(f1.runs.at(0).path, s1.runs.at(0).path);
    EXPECT_EQ(f2.runs.at(0).attributes, &first.runs[0].attributes);
    // A width makes it a block: another entry.
    const TextOutline block = cache.get(first, 40.0);
    EXPECT_GT(block.height, 0);
    EXPECT_EQ(block.runs.at(0).path, blockOutline(first, 40.0).runs.at(0).path);
    for (int i = 0; i < 6; ++i) // older entries make room
        cache.get(AttributedText(std::to_string(i), a), std::nullopt);
    EXPECT_EQ(cache.get(first, std::nullopt).runs.at(0).path, f1.runs.at(0).path);
}

} // namespace
} // namespace caplumina

namespace caplumina {
namespace {

TEST(QtText, ItalicSlantsAndUnderlineInksBelowTheBaseline) {
    test::qtTestApp();
    TextAttributes plain;
    plain.font = Font{test::kTestFamily, 40, FontWeight::Bold}; // the face the tests ship
    TextAttributes italic = plain;
    italic.font->italic = true;
    TextAttributes underlined = plain;
    underlined.underline = true;
    auto box = [](const TextAttributes& a) {
        const AttributedText text("Hxn", a);
        return lineOutline(text).runs.at(0).path.boundingRect();
    };
    const QRectF p = box(plain), i = box(italic), u = box(underlined);
    // Slanted glyphs lean right: the box grows, the height stays.
    EXPECT_GT(i.width(), p.width());
    EXPECT_NEAR(i.height(), p.height(), 1.0);
    // y grows upwards in outlines: the underline reaches below the glyphs.
    EXPECT_LT(u.top(), p.top() - 0.5);
    EXPECT_NEAR(u.bottom(), p.bottom(), 0.5);
}

} // namespace
} // namespace caplumina
