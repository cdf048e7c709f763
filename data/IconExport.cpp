// caplumina-icon-export OUTDIR: writes the program's icon into a hicolor icon
// theme tree (OUTDIR/hicolor/scalable/apps/caplumina.svg and
// OUTDIR/hicolor/NxN/apps/caplumina.png), drawn from the same description as
// the tray icon, so the installed icons and the tray icon cannot drift apart.

#include "platform/qt/QtStatusBar.h"
#include "ui/StatusMenu.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <string>

namespace {

using caplumina::Color;
using caplumina::DrawnIcon;

// Four significant digits without trailing zeros: 18.0 gives "18" and 1.0 / 3 gives "0.3333".
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", v);
    return buf;
}

/// ` fill="#rrggbb"` (or stroke), with its opacity when not opaque.
std::string paint(const char* attribute, const Color& c) {
    // Components run from 0 to 1, and adding 0.5 before the cut to int rounds to nearest: 0.5
    // gives 128, written as 80.
    char buf[64];
    std::snprintf(buf, sizeof buf, " %s=\"#%02x%02x%02x\"", attribute, int(c.r * 255 + 0.5),
                  int(c.g * 255 + 0.5), int(c.b * 255 + 0.5));
    std::string s = buf;
    // The #rrggbb form has no place for alpha, so it goes into an attribute of its own.
    if (c.a < 1)
        s += std::string(" ") + attribute + "-opacity=\"" + number(c.a) + "\"";
    return s;
}

/// The icon as SVG: each shape a rounded rectangle, flipped to SVG's
/// downward y.
std::string svg(const DrawnIcon& icon) {
    const std::string w = number(icon.size.width), h = number(icon.size.height);
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" +
                      h + "\" viewBox=\"0 0 " + w + " " + h + "\">\n";
    for (const caplumina::IconShape& s : icon.shapes) {
        // The rectangle's y is its lower edge measured upwards, while SVG wants the upper edge
        // measured downwards. In an icon 18 high, a shape at y 2 with height 4 lands at 18 - 2 - 4
        // = 12.
        const double y = icon.size.height - s.rect.y - s.rect.height;
        out += "  <rect x=\"" + number(s.rect.x) + "\" y=\"" + number(y) + "\" width=\"" +
               number(s.rect.width) + "\" height=\"" + number(s.rect.height) + "\" rx=\"" +
               number(s.cornerRadius) + "\"";
        // "none" has to be spelled out, since SVG fills a shape with black when no fill is given.
        out += s.fill ? paint("fill", *s.fill) : std::string(" fill=\"none\"");
        if (s.stroke)
            out += paint("stroke", *s.stroke) + " stroke-width=\"" + number(s.lineWidth) + "\"";
        out += "/>\n";
    }
    return out + "</svg>\n";
}

// Creates missing parent folders first. Should that fail, opening the file fails too and gives
// false, as does a short write.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: caplumina-icon-export OUTDIR\n");
        return 2;
    }
    // Must precede the QGuiApplication, which picks its platform plugin when constructed. With
    // "offscreen" no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]) + "/hicolor/";
    const DrawnIcon icon = caplumina::statusIcon();
    if (!writeFile(out + "scalable/apps/caplumina.svg", QByteArray::fromStdString(svg(icon)))) {
        std::fprintf(stderr, "caplumina-icon-export: cannot write the SVG icon\n");
        return 1;
    }
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // The scale comes from the width alone: an icon 18 wide needs 256 / 18, about 14.2, for
        // the largest size.
        QImage image = caplumina::renderDrawnIcon(icon, size / icon.size.width);
        // Leaves the pixels as they are, but marks the image as a plain one rather than a dense
        // rendering of a smaller icon.
        image.setDevicePixelRatio(1);
        // The single argument replaces both %1 marks, so 16 gives 16x16.
        const QString path = out + QStringLiteral("%1x%1/apps/caplumina.png").arg(size);
        QDir().mkpath(QFileInfo(path).path());
        // The width is tested before saving, so an image whose scaled width missed the size never
        // lands in that size's folder. The first failure ends the run, and files already written
        // stay.
        if (image.width() != size || !image.save(path, "PNG")) {
            std::fprintf(stderr, "caplumina-icon-export: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
