// The panel on a real X server (Xvfb): presses and motion outside what it
// draws reach the window below it, the whole strip takes them while pointed
// at, and without a compositing manager the window is cut to what is drawn.
// The window below is the test's own, on a connection of its own.

#include "core/Controller.h"
#include "overlay/SubtitlePanel.h"
#include "platform/LoginItem.h"
#include "platform/PlayerDirectory.h"
#include "platform/Views.h"
#include "platform/linux/X11WindowShaper.h"
#include "platform/qt/QtPanelWindow.h"
#include "platform/qt/QtPlatform.h"
#include "support/Fakes.h"
#include "ui/PlatformTexts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace caplumina {
namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

/// A child process in a group of its own, ended with the test program.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }

    /// Starts `argv`; with `displayFd`, its fd 3 is a pipe whose first line is returned.
    std::string start(std::vector<std::string> argv, bool displayFd = false) {
        int fds[2] = {-1, -1};
        if (displayFd && pipe(fds) != 0)
            return {};
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGTERM); // never outlives the test
            if (displayFd) {
                close(fds[0]);
                if (fds[1] != 3) {
                    dup2(fds[1], 3);
                    close(fds[1]);
                }
            }
            std::vector<char*> args;
            for (auto& a : argv)
                args.push_back(a.data());
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        if (!displayFd)
            return {};
        close(fds[1]);
        std::string line;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(fds[0]);
        return line;
    }
    void stop() {
        if (pid_ <= 0)
            return;
        kill(-pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

Child& xvfb() {
    static Child server;
    return server;
}

/// Runs the event loop until `done` or `ms` have passed.
bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        usleep(10000);
    }
    return true;
}

/// A plain window covering the screen under the panel, counting the presses it gets.
class WindowBelow {
public:
    WindowBelow() : c_(xcb_connect(nullptr, nullptr)) {
        const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        id_ = xcb_generate_id(c_);
        const uint32_t values[] = {s->white_pixel, 1,
                                   XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_POINTER_MOTION};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, id_, s->root, 0, 0, s->width_in_pixels,
                          s->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(c_, id_);
        xcb_flush(c_);
    }
    ~WindowBelow() { xcb_disconnect(c_); }

    /// Reads what has arrived: presses (their root positions) and motion.
    void poll() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            const int type = e->response_type & 0x7f;
            if (type == XCB_BUTTON_PRESS) {
                const auto* b = reinterpret_cast<xcb_button_press_event_t*>(e);
                presses.push_back({b->root_x, b->root_y});
            } else if (type == XCB_MOTION_NOTIFY) {
                ++motions;
            }
            std::free(e);
        }
    }

    xcb_connection_t* connection() const { return c_; }
    std::vector<QPoint> presses;
    int motions = 0;

private:
    xcb_connection_t* c_;
    xcb_window_t id_ = 0;
};

void xdotool(const QStringList& args) {
    ASSERT_EQ(QProcess::execute("xdotool", args), 0) << args.join(' ').toStdString();
}

/// Whether the window's bounding shape is cut, and the area it keeps.
struct Shape {
    bool cut = false;
    long area = 0;
    std::vector<QRect> rects;
    bool contains(const QPoint& p) const {
        return !cut || std::any_of(rects.begin(), rects.end(),
                                   [&](const QRect& r) { return r.contains(p); });
    }
};

Shape boundingShape(xcb_connection_t* c, xcb_window_t w) {
    Shape s;
    Reply<xcb_shape_query_extents_reply_t> ext(
        xcb_shape_query_extents_reply(c, xcb_shape_query_extents(c, w), nullptr));
    s.cut = ext && ext->bounding_shaped;
    if (!s.cut)
        return s;
    Reply<xcb_shape_get_rectangles_reply_t> r(xcb_shape_get_rectangles_reply(
        c, xcb_shape_get_rectangles(c, w, XCB_SHAPE_SK_BOUNDING), nullptr));
    if (!r)
        return s;
    const xcb_rectangle_t* rs = xcb_shape_get_rectangles_rectangles(r.get());
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(r.get()); ++i) {
        s.rects.emplace_back(rs[i].x, rs[i].y, rs[i].width, rs[i].height);
        s.area += long(rs[i].width) * rs[i].height;
    }
    return s;
}

QtNativeHooks shapingHooks() {
    QtNativeHooks hooks;
    hooks.makeWindowShaper = makeX11WindowShaper;
    return hooks;
}

struct Desktop {
    QTemporaryDir dir;
    NoPlayerChoice players;
    PlatformTexts texts = linuxTexts(std::nullopt);
    NoLoginItem loginItem;
    QtPlatform qt{*qApp,         [] { return std::make_unique<test::ScriptedSource>(); },
                  players,       texts,
                  loginItem,     dir.filePath("settings.ini"),
                  shapingHooks()};
    WindowBelow below;
    std::unique_ptr<Controller> c;

    Desktop() {
        c = std::make_unique<Controller>(qt.platform(), std::nullopt);
        c->timer.reset(); // the test shows one state
        c->statusLabel->setText("\u25b6 Episode 1 \u00b7 0:12");
        c->render("Hi there", false);
        waitFor([] { return false; }, 400); // mapped, painted, shaped
    }
    QWidget& widget() { return static_cast<QtPanelWindow&>(c->panel->window()).widget(); }
    /// A point of the panel (content coordinates, bottom-left) on the root window.
    QPoint onScreen(double x, double y) {
        const QRect g = widget().geometry();
        return {g.left() + int(x), g.top() + g.height() - int(y)};
    }
    /// Moves the pointer to `p` and presses there; true when the window below got it.
    bool clickReachesBelow(const QPoint& p) {
        xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
        waitFor([] { return false; }, 150);
        below.poll();
        below.presses.clear();
        xdotool({"click", "1"});
        waitFor(
            [&] {
                below.poll();
                return !below.presses.empty();
            },
            600);
        return !below.presses.empty() && below.presses.back() == p;
    }
};

TEST(PanelInput, PressesOutsideWhatIsDrawnReachTheWindowBelow) {
    Desktop d;
    ASSERT_TRUE(d.widget().isVisible());
    const Rect text = d.c->drawnParts.at(0);
    const QPoint empty = d.onScreen(20, d.c->winH - 20); // top left: nothing drawn there
    const QPoint below = d.onScreen(d.c->winW / 2, 2);   // under the status line's text
    // On the text's ink: without a compositor the window keeps only what is
    // drawn, and the middle of a cue may be the space between two words.
    const QRect g = d.widget().geometry();
    const QRect textPx(int(text.x), g.height() - int(text.maxY()), int(text.width),
                       int(text.height));
    QRect ink;
    for (const QRect& r :
         boundingShape(d.below.connection(), static_cast<xcb_window_t>(d.widget().winId())).rects)
        if (textPx.contains(r) && r.width() * r.height() > ink.width() * ink.height())
            ink = r;
    ASSERT_FALSE(ink.isEmpty());
    const QPoint onText = g.topLeft() + ink.center();
    const QPoint onStatus = d.onScreen(d.c->winW / 2, 12); // the middle of its line of text
    const QPoint outside(5, 5);

    EXPECT_TRUE(d.clickReachesBelow(empty));
    EXPECT_TRUE(d.clickReachesBelow(below));
    EXPECT_FALSE(d.c->hovering); // the pointer went by underneath

    // Pointed at, on its text, the strip takes the pointer, then all of itself.
    EXPECT_FALSE(d.clickReachesBelow(onText));
    EXPECT_TRUE(d.c->hovering);
    EXPECT_FALSE(d.clickReachesBelow(empty)); // for a drag from anywhere on it
    EXPECT_TRUE(d.c->hovering);

    // Once left, its empty parts let presses through again.
    xdotool({"mousemove", QString::number(outside.x()), QString::number(outside.y())});
    ASSERT_TRUE(waitFor([&] { return !d.c->hovering; }, 1000));
    EXPECT_TRUE(d.clickReachesBelow(empty));

    // The whole of the status line's text takes a click, between its letters too.
    EXPECT_FALSE(d.clickReachesBelow(onStatus));
    xdotool({"mousemove", QString::number(outside.x()), QString::number(outside.y())});
}

TEST(PanelShape, WithoutACompositorTheWindowKeepsOnlyWhatIsDrawn) {
    Desktop d;
    const auto id = static_cast<xcb_window_t>(d.widget().winId());
    xcb_connection_t* x = d.below.connection();
    const QRect g = d.widget().geometry();
    const Rect text = d.c->drawnParts.at(0);
    const QPoint emptyCorner(20, 20); // window coordinates, top-left

    Shape s = boundingShape(x, id);
    ASSERT_TRUE(s.cut);
    EXPECT_FALSE(s.contains(emptyCorner));
    EXPECT_GT(s.area, 50);
    EXPECT_LT(s.area, long(g.width()) * g.height() / 5); // letters, not the box
    // Every kept rectangle lies on the text or the status line.
    const QRect textPx(int(text.x), g.height() - int(text.maxY()), int(text.width),
                       int(text.height));
    const QRect statusPx(0, g.height() - 21, g.width(), 17);
    for (const QRect& r : s.rects)
        EXPECT_TRUE(textPx.adjusted(-2, -2, 2, 2).contains(r) ||
                    statusPx.adjusted(-2, -2, 2, 2).contains(r))
            << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();

    // With a compositing manager it is translucent and whole again, and cut
    // once more when the manager goes.
    Child compositor;
    compositor.start({"xcompmgr"});
    EXPECT_TRUE(waitFor([&] { return !boundingShape(x, id).cut; }, 5000));
    compositor.stop();
    EXPECT_TRUE(waitFor([&] { return boundingShape(x, id).cut; }, 5000));
}

} // namespace
} // namespace caplumina

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (const char* tool : {"Xvfb", "xdotool", "xcompmgr"})
        if (std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) != 0) {
            std::fprintf(stderr, "%s is missing (scripts/setup-debian.sh installs it)\n", tool);
            return 1;
        }
    const std::string display = caplumina::xvfb().start(
        {"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, true);
    if (display.empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    setenv("DISPLAY", (":" + display).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Only the shipped font: the shapes and the points clicked depend on the
    // letters, which must not change with the fonts a machine has.
    QTemporaryDir fontconfig;
    QFile conf(fontconfig.filePath("fonts.conf"));
    if (!fontconfig.isValid() || !conf.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write a fontconfig file\n");
        return 1;
    }
    conf.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig><dir>%1</dir>"
                              "<cachedir>%2</cachedir></fontconfig>\n")
                   .arg(QStringLiteral(CAPLUMINA_TEST_FONTS), fontconfig.path())
                   .toUtf8());
    conf.close();
    setenv("FONTCONFIG_FILE", conf.fileName().toLocal8Bit().constData(), 1);
    int result = 1;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    caplumina::xvfb().stop();
    return result;
}
