// The Qt panel window: coordinates, autosave, view placement, drops, keys.

#include "platform/qt/QtPanelWindow.h"

#include "QtTestApp.h"
#include "platform/qt/QtFileChooser.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtScreens.h"
#include "platform/qt/SettingsStore.h"
#include "platform/qt/WindowShaper.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QScreen>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace caplumina {
namespace {

// Checks a panel window whose frame is kept in points measured up from the bottom of the primary
// screen, while the Qt widget under it is placed in pixels measured down from the top. Each window
// test calls qapp() first, since a QWidget needs a running QApplication, then makes its own Store
// and a window over it. A test changes the window through its own interface or by moving the
// widget and sending it events, then compares the frame with the widget's geometry. Those two may
// differ on purpose: a tall cue or an input region changes the widget but not the frame. The last
// tests cover font lookup and the file chooser's filter string.
QApplication& qapp() {
    return test::qtTestApp();
}

// Member order matters: the directory must exist before its path is used to open the settings, and
// as members die in reverse order, the settings close before the directory is removed. Tests
// declare the Store ahead of the window, so it also outlives the window using it.
struct Store {
    QTemporaryDir dir;
    SettingsStore settings{dir.filePath("s.ini")};
};

// Adds the height to y instead of calling QRect::bottom(), which is one less for historical
// reasons: a screen at y 0 that is 1080 high gives 1080, not 1079. The expected positions subtract
// a bottom-up top edge from this.
int primaryBottom() {
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    return g.y() + g.height();
}

TEST(QtPanelWindow, FramesAreBottomLeftPointsOverQtsTopLeftPixels) {
    qapp();
    Store s;
    QtPanelWindow w({100, 50, 400, 120}, s.settings);
    // The top edge lies 50 + 120 = 170 above the screen's bottom, and Qt wants that edge as y.
    EXPECT_EQ(w.widget().geometry(), QRect(100, primaryBottom() - 170, 400, 120));
    EXPECT_EQ(w.frame(), (Rect{100, 50, 400, 120}));
    // Half points survive in the frame; the pixels are rounded.
    w.setFrame({434.5, 98.2, 643, 125}, true);
    EXPECT_EQ(w.frame(), (Rect{434.5, 98.2, 643, 125}));
    EXPECT_EQ(w.widget().width(), 643);
    EXPECT_TRUE(w.widget().windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w.widget().windowFlags() & Qt::Tool);
    EXPECT_TRUE(w.widget().testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(w.widget().testAttribute(Qt::WA_ShowWithoutActivating));
    w.setLevel(101);
    EXPECT_TRUE(w.widget().windowFlags() & Qt::WindowStaysOnTopHint);
    // The two conversions must undo each other, otherwise a frame read back from the widget would
    // drift.
    EXPECT_EQ(fromQtGlobal(toQtGlobal({1, 2, 3, 4})), (Rect{1, 2, 3, 4}));
}

TEST(QtPanelWindow, AutosaveRestoresAndFollowsTheFrame) {
    qapp();
    Store s;
    {
        QtPanelWindow w({414, 90, 612, 125}, s.settings);
        w.setMinSize({320, 90});
        // Naming the autosave is the step that reads a saved frame. With an empty store it leaves
        // the frame alone, and the later setFrame is what gets stored for the next window.
        w.setFrameAutosaveName("CapluminaPanel");
        EXPECT_EQ(w.frame(), (Rect{414, 90, 612, 125})); // nothing saved yet
        w.setFrame({10, 20, 900, 200}, true);
    }
    {
        QtPanelWindow w({414, 90, 612, 125}, s.settings);
        w.setMinSize({320, 90});
        w.setFrameAutosaveName("CapluminaPanel");
        EXPECT_EQ(w.frame(), (Rect{10, 20, 900, 200}));
        EXPECT_EQ(w.contentBounds(), (Rect{0, 0, 900, 200}));
    }
    // A saved frame below the minimum size comes back at the minimum.
    s.settings.setValue("CapluminaPanel", "5 6 100 40");
    // The saved size 100 by 40 is raised to 320 by 90, while the origin 5, 6 is kept. The minimum
    // is set before the name, so it is already known when the frame is restored.
    QtPanelWindow w({414, 90, 612, 125}, s.settings);
    w.setMinSize({320, 90});
    w.setFrameAutosaveName("CapluminaPanel");
    EXPECT_EQ(w.frame(), (Rect{5, 6, 320, 90}));
}

TEST(QtPanelWindow, GrowingForATallCueKeepsTheFrameAndItsBottomEdge) {
    qapp();
    Store s;
    QtPanelWindow w({100, 50, 400, 120}, s.settings);
    w.setFrameAutosaveName("P");
    int resized = 0, moved = 0;
    w.setDidResizeHandler([&] { ++resized; });
    w.setDidMoveHandler([&] { ++moved; });
    w.orderFrontRegardless();
    auto saved = [&] { return s.settings.value("P").toString(); };

    // Only the top edge rises, to 50 + 200 = 250 above the screen's bottom. The content bounds
    // follow the shown height, but the frame and its saved text keep 120, so a passing cue never
    // becomes the user's size.
    w.setShownHeight(200);
    EXPECT_EQ(w.widget().geometry(), QRect(100, primaryBottom() - 250, 400, 200));
    EXPECT_EQ(w.frame(), (Rect{100, 50, 400, 120}));
    EXPECT_EQ(w.contentBounds(), (Rect{0, 0, 400, 200}));
    EXPECT_EQ(saved(), "100 50 400 120");
    EXPECT_EQ(resized, 0); // not a new size of the frame
    w.setShownHeight(90);  // below the frame: the frame itself
    EXPECT_EQ(w.widget().geometry(), QRect(100, primaryBottom() - 170, 400, 120));

    // Dragged while grown: the frame moves along and keeps its own height.
    w.setShownHeight(200);
    // Moving up by 20 pixels is -20 for Qt and +20 for the frame, so y goes from 50 to 70.
    w.widget().move(w.widget().pos() + QPoint(30, -20));
    EXPECT_EQ(w.frame(), (Rect{130, 70, 400, 120}));
    EXPECT_EQ(saved(), "130 70 400 120");
    EXPECT_EQ(moved, 1);
    // Back at its own height, the window's top is 70 + 120 = 190 above the screen's bottom.
    w.setShownHeight(0);
    EXPECT_EQ(w.widget().geometry(), QRect(130, primaryBottom() - 190, 400, 120));

    // Resized by hand while grown: what the user sees becomes the frame.
    w.setShownHeight(200);
    // The top is at 270 and the height is 200, so the bottom edge stays at 70. Unlike
    // setShownHeight, this changes the widget from outside, so the grown height of 200 is adopted,
    // saved and reported as a resize.
    w.widget().setGeometry(QRect(130, primaryBottom() - 270, 450, 200));
    EXPECT_EQ(w.frame(), (Rect{130, 70, 450, 200}));
    EXPECT_EQ(saved(), "130 70 450 200");
    EXPECT_EQ(resized, 1);
}

TEST(QtPanelWindow, ViewsKeepTheirDistanceToTheBottomEdge) {
    qapp();
    Store s;
    QtPanelWindow w({0, 0, 612, 125}, s.settings);
    auto status = w.addLabel({0, 4, 612, 17});
    auto backdrop = w.addView({0, 0, 612, 125}, {});
    backdrop->setAutoresizesWithParent(true);
    int resizes = 0;
    w.setDidResizeHandler([&] { ++resizes; });
    w.orderFrontRegardless();
    qapp().processEvents();
    EXPECT_EQ(resizes, 0); // showing is no resize
    auto& panel = w.widget();
    const auto* statusWidget = panel.children[0].data();
    // The label's top is 4 + 17 = 21 above the bottom edge, so its y is 125 - 21 = 104 here and
    // 200 - 21 = 179 once the window is taller. Its width stays 612, as it was not told to
    // autoresize.
    EXPECT_EQ(statusWidget->geometry(), QRect(0, 125 - 21, 612, 17));
    w.setFrame({0, 0, 700, 200}, true);
    qapp().processEvents();
    EXPECT_EQ(resizes, 1);
    EXPECT_EQ(statusWidget->geometry(), QRect(0, 200 - 21, 612, 17));
    EXPECT_EQ(backdrop->frame(), (Rect{0, 0, 700, 200}));
    status->setFrame({0, 4, 700, 17});
    EXPECT_EQ(statusWidget->geometry(), QRect(0, 200 - 21, 700, 17));
    status->setText("\u21c4 Show");
    EXPECT_EQ(status->text(), "\u21c4 Show");
    // Only views with pointer or drop callbacks take the pointer.
    EXPECT_TRUE(statusWidget->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(panel.children[1]->testAttribute(Qt::WA_TransparentForMouseEvents));
    w.setMinSize({320, 90});
    EXPECT_EQ(panel.minimumSize(), QSize(320, 90));
}

/// A display that ignores input shapes (Xwayland under GNOME and KWin).
class IgnoredInputShape final : public WindowShaper {
public:
    // Keeps the last region handed over, so the test can see which coordinates it was given in.
    void setInputShape(QWidget&, const std::optional<QRegion>& region) override {
        input = region;
    }
    void setVisibleShape(QWidget&, const std::optional<QRegion>&) override {}
    bool compositing() const override { return true; }
    void refresh() override {}
    // This answer is what makes the window crop itself instead of relying on the shape.
    bool ignoresInputShape() const override { return true; }
    std::optional<QRegion> input;
};

// Where the display ignores input shapes, the window is cropped to the input
// region's bounds: the views stay where the frame puts them on the screen,
// the frame stays the user's, and pointed at (no region) the window is the
// whole strip again; an empty region leaves a single pixel.
TEST(QtPanelWindow, WhereInputShapesAreIgnoredTheWindowIsCroppedToItsInput) {
    qapp();
    Store s;
    auto shaper = std::make_unique<IgnoredInputShape>();
    // Taken before the move: the window owns the shaper afterwards, and this reference is good
    // only as long as the window lives.
    IgnoredInputShape& shapes = *shaper;
    QtPanelWindow w({100, 50, 600, 150}, s.settings, std::move(shaper));
    auto status = w.addLabel({0, 4, 600, 17});
    auto backdrop = w.addView({0, 0, 600, 150}, {});
    backdrop->setAutoresizesWithParent(true);
    int resized = 0, moved = 0;
    w.setDidResizeHandler([&] { ++resized; });
    w.setDidMoveHandler([&] { ++moved; });
    w.orderFrontRegardless();
    qapp().processEvents();
    auto& panel = w.widget();
    const QRect whole(100, primaryBottom() - 200, 600, 150);
    EXPECT_EQ(panel.geometry(), whole);
    const auto* statusWidget = panel.children[0].data();
    // Noted while the window is still whole. Cropping moves the window's origin, so the label must
    // shift inside it to stay at this point on the screen.
    const QPoint statusOnScreen = statusWidget->mapToGlobal(QPoint());

    // Regions are in the view's bottom-up points. The first pair spans x 150 to 450 and y 4 to
    // 100, so the window is 300 by 96, its left at 100 + 150 = 250 and its top 50 + 100 = 150
    // above the screen's bottom. An empty list is not the same as no region: it leaves one pixel
    // at the frame's bottom-left corner.
    struct Case {
        const char* what;
        std::optional<std::vector<Rect>> region;
        QRect window; // expected, in global pixels
    } cases[] = {
        {"a cue and the status line",
         std::vector<Rect>{{150, 60, 300, 40}, {250, 4, 100, 17}},
         QRect(250, primaryBottom() - 150, 300, 96)},
        {"the status line alone", std::vector<Rect>{{250, 4, 100, 17}},
         QRect(350, primaryBottom() - 71, 100, 17)},
        {"pointed at: the whole strip", std::nullopt, whole},
        {"nothing drawn", std::vector<Rect>{}, QRect(100, primaryBottom() - 51, 1, 1)},
    };
    // The cases run on one window, so each starts from the crop the previous one left, and the
    // whole strip must come back from a cropped state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.setInputRegion(c.region);
        qapp().processEvents();
        qapp().processEvents();
        EXPECT_EQ(panel.geometry(), c.window);
        EXPECT_EQ(statusWidget->mapToGlobal(QPoint()), statusOnScreen);
        EXPECT_EQ(w.frame(), (Rect{100, 50, 600, 150}));
        EXPECT_EQ(backdrop->frame(), (Rect{0, 0, 600, 150}));
        if (c.region && !c.region->empty()) {
            ASSERT_TRUE(shapes.input);
            // The shaper gets the region relative to the cropped window, so its bounds start at 0,
            // 0 whatever the crop's place in the strip.
            EXPECT_EQ(shapes.input->boundingRect(), QRect(QPoint(), c.window.size()));
        }
    }
    // Cropping moves and resizes the widget, yet neither handler may run, or the crop would pass
    // for the user's own change.
    EXPECT_EQ(resized, 0);
    EXPECT_EQ(moved, 0);
    status->setText("kept");
}

TEST(QtPanelWindow, DropsReachTheViewAsPaths) {
    qapp();
    Store s;
    QtPanelWindow w({0, 0, 612, 125}, s.settings);
    std::vector<std::string> entered, dropped;
    bool accept = true;
    ViewDelegate d;
    d.draggingEntered = [&](const DragInfo& i) {
        // The marker stands in only when there is no list at all; an empty list would leave this
        // empty instead.
        entered = i.urls.value_or(std::vector<std::string>{"<none>"});
        // A nonzero result accepts the drag, zero refuses it.
        return accept ? 1 : 0;
    };
    d.performDragOperation = [&](const DragInfo& i) {
        dropped = *i.urls;
        return true;
    };
    auto view = w.addView({0, 0, 612, 125}, d);
    QWidget* target = w.widget().children[0].data();
    EXPECT_TRUE(target->acceptDrops());
    EXPECT_FALSE(target->testAttribute(Qt::WA_TransparentForMouseEvents));

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/films/\u7b2c5\u96c6.SRT"), QUrl::fromLocalFile("/b.vtt")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // The source offers both copy and move. Settling on copy matters, since a source may delete
    // its files after a move.
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    EXPECT_EQ(entered, (std::vector<std::string>{"/films/\u7b2c5\u96c6.SRT", "/b.vtt"}));
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_EQ(dropped, entered);

    QMimeData text;
    text.setText("not a file");
    accept = false;
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_EQ(entered, (std::vector<std::string>{"<none>"})); // not URLs: none
}

TEST(QtPanelWindow, EdgesResizeAndTheMiddleMoves) {
    qapp();
    Store s;
    QtPanelWindow w({0, 0, 612, 125}, s.settings);
    const PanelWidget& p = w.widget();
    EXPECT_EQ(p.edgesAt(QPoint(300, 60)), Qt::Edges());
    EXPECT_EQ(p.edgesAt(QPoint(1, 60)), Qt::LeftEdge);
    // The window is 612 by 125, so 611, 124 is its last pixel, and a corner reports both of its
    // edges. These points are the widget's own, with y growing downwards.
    EXPECT_EQ(p.edgesAt(QPoint(611, 124)), Qt::RightEdge | Qt::BottomEdge);
    EXPECT_EQ(p.edgesAt(QPoint(300, 2)), Qt::TopEdge);
}

TEST(QtPanelWindow, ADragWhileACueGrowsOrShrinksTheStripMovesOnlyTheFrame) {
    qapp();
    Store s;
    QtPanelWindow w({100, 50, 400, 120}, s.settings);
    w.orderFrontRegardless();
    w.setShownHeight(200);
    PanelWidget& p = w.widget();
    // A device of the test's own: events made without one would make Qt
    // create a default device that outlives the application at exit.
    const QPointingDevice mouseDevice("test mouse", 4711, QInputDevice::DeviceType::Mouse,
                                      QPointingDevice::PointerType::Generic,
                                      QInputDevice::Capability::Position, 1, 3);
    auto mouse = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        // Worked out anew for each event, because the window moves under the pointer during the
        // drag.
        const QPointF local = p.mapFromGlobal(QPointF(global));
        QMouseEvent e(type, local, QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier,
                      &mouseDevice);
        QApplication::sendEvent(&p, &e);
    };
    const QPoint start = p.geometry().center();
    mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
    mouse(QEvent::MouseMove, start + QPoint(40, 0), Qt::LeftButton);
    EXPECT_EQ(w.frame(), (Rect{140, 50, 400, 120}));
    w.setShownHeight(0); // the tall cue ends while the strip is dragged
    // Offsets count from the press, not from the last move: 100 + 50 = 150 across, and 10 pixels
    // up makes y 50 + 10 = 60. The strip shrank between the two moves, which must neither shift
    // the frame nor leave it 200 high.
    mouse(QEvent::MouseMove, start + QPoint(50, -10), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, start + QPoint(50, -10), Qt::NoButton);
    EXPECT_EQ(w.frame(), (Rect{150, 60, 400, 120})); // moved, still the user's size
}

// The status line's clock changes once a second: that repaints the status
// line (and what lies under it), never the cue beside it.
TEST(QtPanelWindow, AStatusLineChangeLeavesTheCueUnpainted) {
    qapp();
    Store s;
    QtPanelWindow w({0, 0, 612, 125}, s.settings);
    auto backdrop = w.addView({0, 0, 612, 125}, {});
    backdrop->setAutoresizesWithParent(true);
    backdrop->setLayerStyle({Color::white(0.1, 0.22), Color::white(1, 0.45), 1.5, 14});
    int cueDraws = 0;
    ViewDelegate cue;
    cue.draw = [&](Canvas&, const Rect&) { ++cueDraws; };
    // The cue covers y 26 to 96 and the label 4 to 21, so they share no pixels; only the backdrop
    // lies under both.
    auto text = w.addView({30, 26, 552, 70}, cue);
    auto status = w.addLabel({0, 4, 612, 17});
    w.orderFrontRegardless();
    qapp().processEvents();
    ASSERT_EQ(cueDraws, 1);

    status->setText("\u25b6 Episode 2 \u00b7 00:01");
    // Events run after each text, so the two changes cannot merge into a single repaint.
    qapp().processEvents();
    status->setText("\u25b6 Episode 2 \u00b7 00:02");
    qapp().processEvents();
    EXPECT_EQ(cueDraws, 1);
    // Shows that the counter does rise when the cue itself is asked to redraw, so the unchanged
    // count above means something.
    text->setNeedsDisplay();
    qapp().processEvents();
    EXPECT_EQ(cueDraws, 2);
}

TEST(QtPanelWindow, OcclusionSaysVisibleOnlyWhileTheWindowIsExposed) {
    qapp();
    Store s;
    QtPanelWindow w({0, 0, 612, 125}, s.settings);
    EXPECT_EQ(w.occlusionState() & kOcclusionVisible, 0u); // not shown yet
    w.orderFrontRegardless();
    qapp().processEvents();
    EXPECT_NE(w.occlusionState() & kOcclusionVisible, 0u);
    // Hiding must clear the visible bit again, not just leave it as showing set it.
    w.widget().hide();
    qapp().processEvents();
    EXPECT_EQ(w.occlusionState() & kOcclusionVisible, 0u);
}

TEST(QtFonts, FindsFamiliesAndPostScriptStyleNames) {
    qapp();
    QtFonts fonts;
    EXPECT_FALSE(fonts.fontNamed("No Such Family Anywhere", 28));
    EXPECT_FALSE(fonts.fontNamed("PingFangSC-Semibold", 28)); // a macOS face
    // The tests' own font, by family and by PostScript-style name.
    EXPECT_EQ(fonts.fontNamed("caplumina test sans", 28),
              (Font{test::kTestFamily, 28, FontWeight::Regular, false}));
    EXPECT_EQ(fonts.fontNamed("CapluminaTestSans-Bold", 28),
              (Font{test::kTestFamily, 28, FontWeight::Bold, false}));
    // This family and the next may not be installed, so they are checked only where they are
    // found.
    if (auto f = fonts.fontNamed("DejaVuSans-CondensedBold", 44)) {
        EXPECT_EQ(f->weight, FontWeight::Bold);
        EXPECT_TRUE(f->condensed);
        EXPECT_EQ(f->pointSize, 44);
    }
    if (auto f = fonts.fontNamed("noto sans cjk sc", 28)) {
        // rfind from position 0 is a prefix test, so a longer family name starting this way passes
        // too.
        EXPECT_EQ(f->family.rfind("Noto Sans CJK SC", 0), 0u);
    }
}

TEST(QtFileChooser, FilterListsBothCases) {
    EXPECT_EQ(nameFilter({"srt", "vtt"}), "Subtitles (*.srt *.SRT *.vtt *.VTT)");
    // No extensions give an empty filter, not a label with empty brackets.
    EXPECT_EQ(nameFilter({}), "");
}

} // namespace
} // namespace caplumina
