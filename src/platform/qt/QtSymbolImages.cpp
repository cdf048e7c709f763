/*
 * Paints a fixed set of symbols as line icons into transparent images. Both public functions look
 * names up in the table that drawings() builds, so they agree on what exists. drawnSymbol prepares
 * the image, the scaling and the pen, then runs the table's drawing, which works in box units and
 * need not know the final size. Outlines use the painter's current pen; solid parts take their
 * colour from the pen passed in.
 */
#include "platform/qt/QtSymbolImages.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>
#include <map>

namespace caplumina {

namespace {

// Each drawing works in a 24 × 24 box; the painter scales it to the point size.
using Drawing = std::function<void(QPainter&, const QPen&)>;

// `dir` must have length 1, since it sets the size of the head as well as its direction. For tip
// (12, 2.5) and dir (0, -1), n is (1, 0) and the strokes end at (15.5, 6.5) and (8.5, 6.5).
void arrowHead(QPainter& p, QPointF tip, QPointF dir) {
    const QPointF n(-dir.y(), dir.x());
    QPainterPath head;
    head.moveTo(tip - dir * 4.0 + n * 3.5);
    head.lineTo(tip);
    head.lineTo(tip - dir * 4.0 - n * 3.5);
    p.drawPath(head);
}

// Built at the first call and shared by later ones.
const std::map<std::string, Drawing>& drawings() {
    static const std::map<std::string, Drawing> d{
        {"tv",
         [](QPainter& p, const QPen&) {
             p.drawRoundedRect(QRectF(2, 4, 20, 13.5), 2.5, 2.5);
             p.drawLine(QPointF(7.5, 21), QPointF(16.5, 21));
         }},
        {"doc.badge.plus",
         [](QPainter& p, const QPen& pen) {
             // The outline stays open at the lower right, from (18, 11) round to (13, 21.5), to
             // leave room for the badge.
             QPainterPath page;
             page.moveTo(13, 21.5);
             page.lineTo(6, 21.5);
             page.quadTo(4, 21.5, 4, 19.5);
             page.lineTo(4, 4.5);
             page.quadTo(4, 2.5, 6, 2.5);
             page.lineTo(13, 2.5);
             page.lineTo(18, 7.5);
             page.lineTo(18, 11);
             p.drawPath(page);
             p.drawPolyline(QPolygonF({QPointF(13, 2.5), QPointF(13, 7.5), QPointF(18, 7.5)}));
             // The badge: a filled disc with a plus cut out of it.
             QPainterPath disc;
             disc.addEllipse(QPointF(17.5, 17.5), 5.5, 5.5);
             p.fillPath(disc, pen.color());
             QPen cut = pen;
             cut.setColor(Qt::transparent);
             p.save();
             // Clear mode erases what the pen covers; in the normal mode a transparent pen would
             // change nothing. The restore below brings the normal mode back.
             p.setCompositionMode(QPainter::CompositionMode_Clear);
             p.setPen(cut);
             p.drawLine(QPointF(17.5, 14.5), QPointF(17.5, 20.5));
             p.drawLine(QPointF(14.5, 17.5), QPointF(20.5, 17.5));
             p.restore();
         }},
        {"arrow.up.and.down.and.arrow.left.and.right",
         [](QPainter& p, const QPen&) {
             p.drawLine(QPointF(12, 2.5), QPointF(12, 21.5));
             p.drawLine(QPointF(2.5, 12), QPointF(21.5, 12));
             arrowHead(p, {12, 2.5}, {0, -1});
             arrowHead(p, {12, 21.5}, {0, 1});
             arrowHead(p, {2.5, 12}, {-1, 0});
             arrowHead(p, {21.5, 12}, {1, 0});
         }},
        {"keyboard",
         [](QPainter& p, const QPen& pen) {
             p.drawRoundedRect(QRectF(1.5, 5, 21, 14), 2.5, 2.5);
             const double keys = 1.9;
             // Keys sit 3.4 apart and are 1.9 wide, so columns start at 4.6, 8, 11.4, 14.8 and
             // 18.2, and the last ends at 20.1, inside the body's right edge at 22.5.
             for (int row = 0; row < 2; ++row)
                 for (int col = 0; col < 5; ++col)
                     p.fillRect(QRectF(4.6 + col * 3.4, 8 + row * 3.4, keys, keys), pen.color());
             p.drawLine(QPointF(8, 15.8), QPointF(16, 15.8));
         }},
        {"text.bubble",
         [](QPainter& p, const QPen& pen) {
             QPainterPath bubble;
             bubble.addRoundedRect(QRectF(2, 3, 20, 14), 4, 4);
             bubble.moveTo(7, 17);
             bubble.lineTo(6, 21.5);
             bubble.lineTo(11, 17);
             // Merges body and tail into one outline; otherwise the body's bottom edge would be
             // stroked across the tail's opening, from x = 7 to 11.
             p.drawPath(bubble.simplified());
             p.drawLine(QPointF(6.5, 8), QPointF(17.5, 8));
             p.drawLine(QPointF(6.5, 12), QPointF(14, 12));
         }},
        {"play.circle",
         [](QPainter& p, const QPen& pen) {
             p.drawEllipse(QPointF(12, 12), 10, 10);
             QPainterPath triangle;
             triangle.moveTo(9.5, 7.5);
             triangle.lineTo(17, 12);
             triangle.lineTo(9.5, 16.5);
             triangle.closeSubpath();
             p.fillPath(triangle, pen.color());
         }},
        {"lock.shield",
         [](QPainter& p, const QPen& pen) {
             QPainterPath shield;
             shield.moveTo(12, 2);
             shield.cubicTo(15, 4, 18, 4.5, 20.5, 4.5);
             shield.cubicTo(20.5, 14, 18, 19, 12, 22.5);
             shield.cubicTo(6, 19, 3.5, 14, 3.5, 4.5);
             shield.cubicTo(6, 4.5, 9, 4, 12, 2);
             p.drawPath(shield);
             p.fillRect(QRectF(8.5, 11, 7, 5.5), pen.color());
             QPainterPath shackle;
             shackle.moveTo(9.8, 11);
             shackle.lineTo(9.8, 9.3);
             // Starts at the left end, (9.8, 9.3), and the negative sweep runs clockwise over the
             // top to (14.2, 9.3).
             shackle.arcTo(QRectF(9.8, 7, 4.4, 4.6), 180, -180);
             shackle.lineTo(14.2, 11);
             QPen thin = pen;
             thin.setWidthF(pen.widthF() * 0.8);
             p.setPen(thin);
             p.drawPath(shackle);
             p.setPen(pen);
         }},
    };
    return d;
}

// Widths are in units of the 24-unit box and scale with the icon: 1.6 in a 36-pixel image gives
// 2.4 pixels.
double strokeFor(FontWeight w) {
    switch (w) {
    case FontWeight::Regular:
        return 1.6;
    case FontWeight::Semibold:
        return 2.0;
    case FontWeight::Bold:
        return 2.3;
    default:
        return 2.6;
    }
}

} // namespace

bool hasDrawnSymbol(const std::string& name) {
    return drawings().count(name) != 0;
}

std::optional<QImage> drawnSymbol(const std::string& name, double pointSize, FontWeight weight,
                                  const QColor& color, double scale) {
    auto it = drawings().find(name);
    if (it == drawings().end())
        return std::nullopt;
    // Rounded up to whole pixels, and the painter scales by the rounded size so that the box fills
    // the image: 13 points at scale 1.5 give 19.5, so 20 pixels.
    const int px = int(std::ceil(pointSize * scale));
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(px / 24.0, px / 24.0);
    QPen pen(color);
    pen.setWidthF(strokeFor(weight));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    it->second(p, pen);
    p.end();
    // Set only after painting, because QPainter would apply the ratio on top of the scaling above.
    image.setDevicePixelRatio(scale);
    return image;
}

} // namespace caplumina
