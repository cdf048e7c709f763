#include "app/PanelScene.h"

#include "app/PlaybackSource.h"
#include "core/Controller.h"
#include "overlay/PanelBackdropView.h"
#include "overlay/SubtitlePanel.h"
#include "overlay/SubtitleTextView.h"
#include "platform/Application.h"
#include "platform/Defaults.h"
#include "platform/LoginItem.h"
#include "platform/PlayerDirectory.h"
#include "platform/qt/QtPanelWindow.h"
#include "platform/qt/QtPlatform.h"
#include "sync/SyncSource.h"
#include "ui/PlatformTexts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace caplumina {

namespace {

/// A player frozen at one moment.
class StillSource final : public SyncSource {
public:
    explicit StillSource(std::optional<double> at) : at_(at) {}
    void start() override {}
    void cancel() override {}
    SyncSnapshot snapshot() override {
        // The position never advances, so repeated ticks ask for the same cue.
        if (at_)
            return {at_, true, "", "", false, false};
        return {std::nullopt, false, "", "Nothing is playing", true, false};
    }

private:
    std::optional<double> at_;
};

std::optional<double> number(const std::string& s) {
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // strtod stops at the first character it cannot use, so "12x" ends at the x, short of the
    // string's end, and is refused. An empty string would pass that test as 0 and needs its own
    // check; "inf", "nan" and an overflow such as 1e999 are stopped by isfinite.
    if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

/// A dim, blurred "video frame" so the translucent panel reads as it would over a film.
QImage sceneBackground(const QSize& size, bool scene) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (!scene) {
        img.fill(QColor::fromRgbF(0.16f, 0.16f, 0.17f));
        return img;
    }
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(38, 52, 74));
    sky.setColorAt(0.6, QColor(84, 70, 62));
    sky.setColorAt(1, QColor(28, 24, 22));
    p.fillRect(img.rect(), sky);
    const struct {
        double x, y, r;
        QColor c;
    } lights[] = {{0.18, 0.35, 0.30, QColor(255, 190, 120, 110)},
                  {0.72, 0.25, 0.22, QColor(140, 190, 255, 90)},
                  {0.55, 0.80, 0.40, QColor(240, 230, 210, 70)}};
    // Centres are shares of the width and height, but the radius is a share of the width alone,
    // which keeps the glows round. At 612 x 125 the first one sits at about (110, 44) with a
    // radius of about 184.
    for (const auto& l : lights) {
        const QPointF c(l.x * size.width(), l.y * size.height());
        QRadialGradient g(c, l.r * size.width());
        g.setColorAt(0, l.c);
        g.setColorAt(1, QColor(l.c.red(), l.c.green(), l.c.blue(), 0));
        // Beyond its radius a gradient goes on with its last colour, here fully transparent, so
        // filling the whole image adds light only inside the circle.
        p.fillRect(img.rect(), g);
    }
    return img;
}

void settle(QApplication& app, int ms) {
    QElapsedTimer t;
    t.start();
    // processEvents may return early when nothing is pending, so the elapsed time ends the wait,
    // not a number of passes.
    while (t.elapsed() < ms) {
        app.processEvents(QEventLoop::AllEvents, 10);
    }
}

/// One frame of the chosen state. The still player's frame is the controller's
/// own tick: the cue at its position through the offset and rate, or the
/// wordmark at the running phase, which a fixed phase then replaces.
void present(Controller& c, const SceneOptions& o) {
    // A given text wins over both the position and the phase.
    if (o.text) {
        c.render(*o.text, false);
        return;
    }
    c.tick();
    if (!o.at && (o.phase || !o.preview))
        c.label->setBrandPhase(o.phase.value_or(0.1));
}

QtMessageHandler qtMessageHandlerBefore = nullptr;

// The offscreen platform says on every window shown that it cannot stack
// windows. A render stacks nothing, and the line would read as a fault.
void withoutOffscreenStackingNotice(QtMsgType type, const QMessageLogContext& context,
                                    const QString& message) {
    if (type == QtWarningMsg && message == QLatin1String("This plugin does not support raise()"))
        return;
    qtMessageHandlerBefore(type, context, message);
}

} // namespace

const char* sceneUsage() {
    return "usage: caplumina --render-png OUT.png | --preview  [--at SECONDS] [--text TEXT]\n"
           "                 [--phase P] [--size WxH] [--bg 0|1] [--stroke W] [--font SIZE]\n"
           "                 [--hover] [--backdrop plain|scene] [SUBTITLE]\n";
}

std::optional<SceneOptions> parseSceneOptions(const std::vector<std::string>& args,
                                              std::string& error) {
    error.clear();
    // The first pass only looks for a scene flag, wherever it stands. An ordinary start therefore
    // returns with an empty error and its other arguments unjudged.
    bool wanted = false;
    for (std::size_t i = 1; i < args.size(); ++i)
        if (args[i] == "--render-png" || args[i] == "--preview")
            wanted = true;
    if (!wanted)
        return std::nullopt;

    SceneOptions o;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like, and moves i past it so that the loop
        // does not read it again as an option.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return std::nullopt;
            }
            return args[++i];
        };
        auto numeric = [&]() -> std::optional<double> {
            const auto v = value();
            if (!v)
                return std::nullopt;
            const auto n = number(*v);
            if (!n)
                error = a + ": not a number: " + *v;
            return n;
        };
        if (a == "--render-png") {
            if (auto v = value())
                o.output = *v;
        } else if (a == "--preview") {
            o.preview = true;
        } else if (a == "--at") {
            o.at = numeric();
        } else if (a == "--text") {
            o.text = value();
        } else if (a == "--phase") {
            o.phase = numeric();
        } else if (a == "--bg") {
            // The cast drops a fraction: 1.9 sets 1.
            if (auto n = numeric())
                o.bgMode = static_cast<long long>(*n);
        } else if (a == "--stroke") {
            o.strokeWidth = numeric();
        } else if (a == "--font") {
            o.fontSize = numeric();
        } else if (a == "--hover") {
            o.hover = true;
        } else if (a == "--backdrop") {
            const auto v = value();
            if (v && *v != "plain" && *v != "scene")
                error = "--backdrop is plain or scene";
            o.sceneBackdrop = v && *v == "scene";
        } else if (a == "--size") {
            const auto v = value();
            // Splits at the first x: "800x200" gives 800 and 200, while "800x" leaves an empty
            // height, which number refuses. A missing value also ends in this message, which
            // replaces the one set by value.
            const auto x = v ? v->find('x') : std::string::npos;
            const auto w = x != std::string::npos ? number(v->substr(0, x)) : std::nullopt;
            const auto h = x != std::string::npos ? number(v->substr(x + 1)) : std::nullopt;
            if (!w || !h || *w <= 0 || *h <= 0)
                error = "--size is WIDTHxHEIGHT";
            o.width = w;
            o.height = h;
        } else if (a.rfind("--", 0) == 0) {
            error = "unknown option " + a;
        } else {
            // An argument with a single leading dash lands here too, and of several the last one
            // stays.
            o.subtitle = a;
        }
        // This check follows every argument, so the branches above may store an empty result
        // without looking at the error themselves, and the first bad argument ends the parse.
        if (!error.empty())
            return std::nullopt;
    }
    if (!o.preview && o.output.empty()) {
        error = "--render-png needs an output file";
        return std::nullopt;
    }
    return o;
}

int runScene(QApplication& app, const SceneOptions& o) {
    // A scene never touches the user's settings or saved panel frame.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "caplumina: no temporary folder for the scene's settings\n");
        return 1;
    }
    const std::optional<double> at = o.at;
    NoPlayerChoice players;
    if (!o.preview && QGuiApplication::platformName() == QLatin1String("offscreen"))
        qtMessageHandlerBefore = qInstallMessageHandler(withoutOffscreenStackingNotice);
    PlatformTexts texts = sceneTexts();
    texts.noTrayLog.clear(); // a drawn scene has no tray to miss
    NoLoginItem loginItem;
    QtPlatform platform(
        app, [at] { return std::make_unique<StillSource>(at); }, players, texts, loginItem,
        dir.filePath("settings.ini"), nativeHooks());
    platform.platform().app.setAccessoryPolicy();
    Defaults& d = platform.platform().defaults;
    if (o.bgMode)
        d.setInteger("BGMode", *o.bgMode);
    if (o.strokeWidth)
        d.setDouble("StrokeWidth", *o.strokeWidth);
    if (o.fontSize)
        d.setDouble("FontSize", *o.fontSize);

    Controller c(platform.platform(), o.subtitle);
    // The subtitle is read on the worker; the scene shows the state once it is in.
    while (c.loading)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The scene draws its frames itself: the controller's own tick would put
    // the still player's frame over a --text and move a fixed wordmark phase.
    c.timer.reset();
    PanelWindow& window = c.panel->window();
    // A render has no real screen: the panel as a 1440 x 900 screen makes it.
    // The size asked for is the program's own choice, not a drag kept on screen.
    const bool sized = o.width && o.height;
    if (sized || !o.preview) {
        const Rect f = window.frame();
        c.placePanel({f.x, f.y, sized ? *o.width : 612, sized ? *o.height : 125});
    }
    present(c, o);
    if (o.hover)
        c.backdrop->onHover(true);

    if (o.preview) {
        // Keep the chosen state on screen at the tick's pace; the wordmark animates.
        auto timer = platform.platform().app.scheduleRepeating(0.05, [&] { present(c, o); });
        return QApplication::exec();
    }

    settle(app, o.hover ? 300 : 50); // let the hover fade finish
    auto& widget = static_cast<QtPanelWindow&>(window).widget();
    const double dpr = widget.devicePixelRatioF();
    QImage panel(widget.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    panel.setDevicePixelRatio(dpr);
    panel.fill(Qt::transparent);
    widget.render(&panel, QPoint(), QRegion(), QWidget::DrawChildren);

    QImage out = sceneBackground(panel.size(), o.sceneBackdrop);
    {
        QPainter p(&out);
        p.setOpacity(window.alphaValue());
        p.drawImage(QPoint(0, 0), panel);
    }
    if (!out.save(QString::fromStdString(o.output), "PNG")) {
        std::fprintf(stderr, "caplumina: cannot write %s\n", o.output.c_str());
        return 1;
    }
    return 0;
}

} // namespace caplumina
