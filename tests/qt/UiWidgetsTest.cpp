// The Qt side of the menu-bar item and windows, on the offscreen platform:
// icon pixels, the QMenu, the alert dialog, the welcome text view and the
// preferences window with its slider mapping.

#include "core/Controller.h"
#include "platform/qt/QtAlertDialog.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtPreferencesView.h"
#include "platform/qt/QtRichTextView.h"
#include "platform/qt/QtStatusBar.h"
#include "platform/qt/QtSymbolImages.h"
#include "platform/qt/QtWorkspace.h"
#include "support/Fakes.h"
#include "ui/Onboarding.h"
#include "ui/PlatformTexts.h"
#include "ui/PreferencesWindow.h"
#include "ui/StatusMenu.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>

namespace caplumina {
namespace {

// Builds the one QApplication on the first call and hands back the same object afterwards, so
// every test in the process shares it. Qt allows only one application object at a time, which is
// why no test may create its own.
QApplication& qapp() {
    // QApplication keeps a reference to argc and uses the argv strings for as long as it lives, so
    // all three are static. Plain locals would dangle once this function returned.
    static int argc = 1;
    static char name[] = "ui_widgets_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's own statics are gone by the time exit handlers
    // would run its destructor.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Each test built on this fixture has the application ready before its body runs. Qt aborts the
// process when a QWidget is constructed without one, so tests that make widgets have to use this
// fixture.
struct UiWidgets : ::testing::Test {
    void SetUp() override { qapp(); }
};

// Demands full opacity but lets each colour channel be up to 9, so slight rendering differences
// pass while a half-covered, antialiased edge pixel does not. Sample points must therefore lie
// well inside a shape.
bool isBlack(QRgb p) {
    return qAlpha(p) == 255 && qRed(p) < 10 && qGreen(p) < 10 && qBlue(p) < 10;
}
bool isWhite(QRgb p) {
    return qAlpha(p) == 255 && qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245;
}

// Renders the icon at both scales and samples the same points in each, so a drawing that ignores
// the scale or flips the vertical axis fails. Sample coordinates are in points, on an 18 by 18
// square.
TEST_F(UiWidgets, StatusIconPixelsAtOneAndTwoTimes) {
    const DrawnIcon icon = statusIcon();
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const QImage img = renderDrawnIcon(icon, scale);
        ASSERT_EQ(img.width(), int(18 * scale));
        ASSERT_EQ(img.height(), int(18 * scale));
        EXPECT_EQ(img.devicePixelRatio(), scale);
        // Takes points measured from the top and truncates to a device pixel. For example, 17.5
        // becomes pixel 17 at scale 1 and pixel 35 at scale 2, the last pixel of the row in both
        // images.
        auto at = [&](double x, double yFromTop) {
            return img.pixel(int(x * scale), int(yFromTop * scale));
        };
        EXPECT_EQ(qAlpha(at(0, 0)), 0); // rounded corner stays clear
        EXPECT_EQ(qAlpha(at(17.5, 17.5)), 0);
        EXPECT_TRUE(isWhite(at(9, 2))); // the white square
        EXPECT_TRUE(isWhite(at(9, 9))); // between the bars
        EXPECT_TRUE(isWhite(at(4, 7))); // beside the short bar
        // The bars are given from the bottom but sampled from the top. Row 7 at scale 1 covers 10
        // to 11 from the bottom, and row 14 at scale 2 covers 10.5 to 11, both inside the short
        // bar.
        EXPECT_TRUE(isBlack(at(9, 7))); // short bar: y 9.6–12.2 from the bottom
        EXPECT_TRUE(isBlack(at(6.2, 7)));
        // 11.5 from the top is row 11 at scale 1, covering 6 to 7 from the bottom, and row 23 at
        // scale 2, covering 6 to 6.5. Both lie inside the long bar.
        EXPECT_TRUE(isBlack(at(9, 11.5))); // long bar: y 5.2–7.8 from the bottom
        EXPECT_TRUE(isBlack(at(4.2, 11.5)));
        EXPECT_TRUE(isBlack(at(13.8, 11.5)));
        EXPECT_TRUE(isWhite(at(9, 14))); // below the long bar
        // The faint outline darkens the edge a little, nothing more.
        const QRgb edge = at(9, 0.6);
        // The edge sample at 0.6 falls in row 0 at scale 1 and in row 1 at scale 2. The red bounds
        // are wide because the blend of outline and square differs between the two.
        EXPECT_GT(qAlpha(edge), 0);
        EXPECT_GT(qRed(edge), 60);
        EXPECT_LT(qRed(edge), 245);
    }
    const QIcon q = drawnIcon(icon);
    // A mask icon may be recoloured by the desktop, which would lose the black bars on white, so
    // the icon must not be marked as one. It carries both pixel sizes, 18 and 36, for normal and
    // double density.
    EXPECT_FALSE(q.isMask());
    const QList<QSize> sizes = q.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(18, 18)));
    EXPECT_TRUE(sizes.contains(QSize(36, 36)));
}

// Compares the real Qt menu, entry by entry, with the table from statusMenuEntries, then triggers
// one action to show that the path from QAction to Controller to dialogs is connected.
TEST_F(UiWidgets, ControllersTrayMenuCarriesTheWholeTable) {
    test::TestPlatform tp;
    QtStatusBar bar;
    // Only the status bar is the Qt one here. Alerts and log lines still go to the test platform,
    // where they can be counted. The bar is declared before the controller so that it outlives it.
    Platform p = tp.platformWith({.statusBar = &bar});
    Controller c(p, std::nullopt);
    // The reference form of dynamic_cast throws if the controller holds another kind of item, so
    // the test fails here instead of reading a wrong object.
    auto& item = dynamic_cast<QtStatusItem&>(*c.statusItem);
    const QList<QAction*> actions = item.menu()->actions();
    const auto entries = statusMenuEntries(macTexts());
    // An ASSERT, because the loop below uses one index for both lists and would run past the end
    // of the shorter one if the counts differed.
    ASSERT_EQ(std::size_t(actions.size()), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        const QAction* a = actions[qsizetype(i)];
        EXPECT_EQ(a->isSeparator(), entries[i].separator);
        if (a->isSeparator())
            continue;
        EXPECT_EQ(a->text().toStdString(), entries[i].title);
        EXPECT_TRUE(a->isEnabled());
        const std::string keys = a->shortcut().toString(QKeySequence::PortableText).toStdString();
        // Checks only that a shortcut exists exactly where the table has a key, not which one it
        // is. The exact shortcut texts are covered by the next test.
        EXPECT_EQ(keys.empty(), entries[i].keyEquivalent.empty()) << keys;
        EXPECT_EQ(a->menu() != nullptr, !entries[i].submenu.empty());
    }
    // Choosing an item reaches the controller.
    for (QAction* a : actions)
        if (a->text() == "About Caplumina")
            a->trigger();
    ASSERT_EQ(tp.dialogs.alerts.size(), 1u);
    EXPECT_EQ(tp.dialogs.alerts[0].messageText, "Caplumina 0.1");
    // Offscreen there is no tray: the log says once how to reach the menu.
    EXPECT_EQ(tp.log.lines.size(), QSystemTrayIcon::isSystemTrayAvailable() ? 0u : 1u);
}

// Builds a menu model by hand and follows it through buildQMenu: titles, the submenu, the
// conversion of a bare key to a Ctrl shortcut, and the actions, first triggered and then reached
// by key events.
TEST_F(UiWidgets, MenuFromTheModelWithShortcutTextsAndActions) {
    int opened = 0, offset = 0;
    Menu menu;
    MenuItem open;
    open.title = "Open Subtitle\u2026";
    open.keyEquivalent = "o";
    open.action = [&] { ++opened; };
    MenuItem bigger;
    bigger.title = "Bigger Text";
    bigger.keyEquivalent = "+";
    bigger.action = [] {};
    MenuItem timing;
    timing.title = "Subtitle Timing";
    MenuItem m5;
    m5.title = "\u22120.5 s";
    m5.action = [&] { ++offset; };
    timing.submenu = {m5};
    MenuItem prefs;
    prefs.title = "Preferences\u2026";
    prefs.keyEquivalent = ",";
    int prefsOpened = 0, madeBigger = 0;
    prefs.action = [&] { ++prefsOpened; };
    // Has to be set before the items are gathered on the next line. The list copies each MenuItem,
    // so an action assigned to the local afterwards would never reach the menu.
    bigger.action = [&] { ++madeBigger; };
    menu.items = {open, MenuItem::separatorItem(), timing, bigger, prefs};

    auto q = buildQMenu(menu);
    const QList<QAction*> actions = q->actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0]->text(), QString::fromUtf8("Open Subtitle\u2026"));
    // PortableText gives the same spelling on every platform, so the comparison does not depend on
    // the system or its language. The model holds only "o"; the Ctrl part is added when the menu
    // is built.
    EXPECT_EQ(actions[0]->shortcut().toString(QKeySequence::PortableText), "Ctrl+O");
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isSeparator());
    ASSERT_NE(actions[2]->menu(), nullptr);
    EXPECT_EQ(actions[2]->text(), "Subtitle Timing");
    // An entry that only opens a submenu has no key of its own, and an empty key must leave the
    // shortcut empty instead of turning into a bare Ctrl.
    EXPECT_TRUE(actions[2]->shortcut().isEmpty());
    EXPECT_EQ(actions[3]->shortcut().toString(QKeySequence::PortableText), "Ctrl++");
    EXPECT_EQ(actions[4]->shortcut().toString(QKeySequence::PortableText), "Ctrl+,");
    const QList<QAction*> sub = actions[2]->menu()->actions();
    ASSERT_EQ(sub.size(), 1);
    EXPECT_EQ(sub[0]->text(), QString::fromUtf8("\u22120.5 s"));
    actions[0]->trigger();
    sub[0]->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(offset, 1);

    // The shortcuts shown work while the menu is open (Ctrl++ typed with Shift).
    QKeyEvent ctrlComma(QEvent::KeyPress, Qt::Key_Comma, Qt::ControlModifier, ",");
    // sendEvent delivers the key directly to the menu and returns once it is handled, so the
    // counter can be read on the next line without running the event loop.
    QApplication::sendEvent(q.get(), &ctrlComma);
    EXPECT_EQ(prefsOpened, 1);
    // On many keyboards plus needs Shift, so the event carries Ctrl and Shift while the shortcut
    // is Ctrl++ alone. An exact comparison of modifiers would miss it.
    QKeyEvent ctrlPlus(QEvent::KeyPress, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier,
                       "+");
    QApplication::sendEvent(q.get(), &ctrlPlus);
    EXPECT_EQ(madeBigger, 1);
    // The same key without Ctrl must do nothing, so the count stays at 1 from the earlier
    // Ctrl+comma.
    QKeyEvent plainComma(QEvent::KeyPress, Qt::Key_Comma, Qt::NoModifier, ",");
    QApplication::sendEvent(q.get(), &plainComma);
    EXPECT_EQ(prefsOpened, 1);
}

// The expectations follow isSystemTrayAvailable, so the test holds with or without a tray. In both
// cases the menu must exist and open.
TEST_F(UiWidgets, StatusItemWithoutTrayStillOpensItsMenu) {
    QtStatusBar bar;
    auto item = bar.createStatusItem(StatusBar::variableLength);
    item->setImage(statusIcon());
    Menu menu;
    MenuItem quit;
    quit.title = "Quit Caplumina";
    quit.keyEquivalent = "q";
    quit.action = [] {};
    menu.items = {quit};
    item->setMenu(menu);
    auto& qt = static_cast<QtStatusItem&>(*item);
    EXPECT_EQ(item->isShownInMenuBar(), QSystemTrayIcon::isSystemTrayAvailable());
    EXPECT_EQ(qt.trayIcon().contextMenu(), qt.menu());
    EXPECT_EQ(qt.trayIcon().isVisible(), QSystemTrayIcon::isSystemTrayAvailable());
    // The menu has to open without waiting for a choice. If popUpMenu blocked until the menu
    // closed, the visibility check after it could not pass.
    item->popUpMenu();
    EXPECT_TRUE(qt.menu()->isVisible());
    qt.menu()->close();
}

// Replaces the question "is there a tray?" with a lambda, so the test decides when one appears. It
// checks three stages: hidden and still asking, shown as soon as the answer turns true, then
// quiet.
TEST_F(UiWidgets, ATrayThatComesLaterIsUsed) {
    bool tray = false;
    int asked = 0;
    QtStatusItem item(
        [&] {
            ++asked;
            return tray;
        },
        5);
    item.setImage(statusIcon());
    EXPECT_FALSE(item.isShownInMenuBar());
    EXPECT_FALSE(item.trayIcon().isVisible());
    EXPECT_TRUE(item.watchingForTray());
    // Runs the event loop in slices of up to 10 ms until the condition holds or five seconds pass,
    // since the item's timer fires only while events are processed. The last call to done() also
    // counts a condition met in the final slice.
    auto waitFor = [](const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    };
    // The item may already have asked while it was set up, so counting starts here. Three further
    // questions show that it keeps asking and does not stop after a single retry.
    const int before = asked;
    EXPECT_TRUE(waitFor([&] { return asked >= before + 3; })); // still asking, still hidden
    EXPECT_FALSE(item.trayIcon().isVisible());

    // The lambda holds this variable by reference, so the next question sees the new value without
    // any signal to the item.
    tray = true; // the panel comes up
    EXPECT_TRUE(waitFor([&] { return item.trayIcon().isVisible(); }));
    EXPECT_FALSE(item.watchingForTray());
    EXPECT_TRUE(item.isShownInMenuBar());
    const int settled = asked;
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 50)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    // One extra question is tolerated. Polling that went on during the 50 ms of event handling
    // would soon exceed that.
    EXPECT_LE(asked, settled + 1); // no more asking once shown
}

// Runs the same two-button alert three times, once for each way it can end, then an alert with
// nothing but a message.
TEST_F(UiWidgets, AlertButtonsTextsAndAnswers) {
    Alert alert;
    alert.messageText = "Caplumina can't follow the TV app";
    alert.informativeText = "Automation permission is turned off.";
    alert.buttons = {"Open System Settings", "Later"};
    // An answer is 1000 plus the index of the button, so the second button gives 1001. Closing the
    // window counts as the last button, here also 1001, which makes dismissal mean "Later".
    struct Case {
        int click; // -1: close the window
        long answer;
    } cases[] = {{0, 1000}, {1, 1001}, {-1, 1001}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.click);
        QtAlertDialog d(alert);
        EXPECT_EQ(d.messageLabel()->text(), "Caplumina can't follow the TV app");
        EXPECT_TRUE(d.messageLabel()->font().bold());
        ASSERT_NE(d.informativeLabel(), nullptr);
        EXPECT_EQ(d.informativeLabel()->text(), "Automation permission is turned off.");
        ASSERT_EQ(d.buttons().size(), 2u);
        EXPECT_EQ(d.buttons()[0]->text(), "Open System Settings");
        EXPECT_EQ(d.buttons()[1]->text(), "Later");
        EXPECT_TRUE(d.buttons()[0]->isDefault());
        // The zero timer is queued before runModal and fires inside its event loop, when the
        // dialog is shown and laid out, so the x positions are real. Naming d as context drops the
        // call if the dialog is gone.
        QTimer::singleShot(0, &d, [&] {
            // The default button sits to the right of the other.
            EXPECT_GT(d.buttons()[0]->x(), d.buttons()[1]->x());
            if (k.click >= 0)
                d.buttons()[std::size_t(k.click)]->click();
            else
                d.reject();
        });
        EXPECT_EQ(d.runModal(), k.answer);
    }
    Alert about;
    about.messageText = "Caplumina 0.1";
    // No buttons and no informative text are set here, yet the dialog must offer one button and
    // leave out the second label. Closing it answers 1000, as the only button is also the last.
    QtAlertDialog single(about);
    ASSERT_EQ(single.buttons().size(), 1u);
    EXPECT_EQ(single.informativeLabel(), nullptr);
    QTimer::singleShot(0, &single, [&] { single.reject(); });
    EXPECT_EQ(single.runModal(), 1000);
}

TEST_F(UiWidgets, WelcomeTextViewIsItsLaidOutHeightPlusEight) {
    AlertAccessoryText content;
    content.text = Controller::onboardingBody(macTexts().welcome);
    QtRichTextView view(content);
    EXPECT_EQ(view.width(), 440);
    // The layout height can be fractional while a widget's height is whole. Rounding up before
    // adding 8 keeps the last line from being cut; a laid-out height of 200.3 would give 209.
    EXPECT_EQ(view.height(), int(std::ceil(view.laidOutHeight())) + 8);
    // Five lines of 13 points make 65, a floor that catches a document that was never laid out or
    // lost its text. Without it the height check above would also pass for an empty view.
    EXPECT_GT(view.laidOutHeight(), 5 * 13.0);
    EXPECT_TRUE(view.isReadOnly());
    EXPECT_EQ(view.textInteractionFlags(), Qt::NoTextInteraction);

    const QTextDocument& doc = *view.document();
    EXPECT_EQ(doc.textWidth(), 440);
    // Five paragraphs of text (and the empty one after the last line break).
    QStringList paragraphs;
    int images = 0;
    bool wrapped = false;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        paragraphs << b.text();
        const QTextBlockFormat f = b.blockFormat();
        EXPECT_EQ(f.bottomMargin(), 12);
        // A left margin of 24 with a first-line indent of -24 makes a hanging indent: the first
        // line starts at 0 and wrapped lines start at 24. Changing one value without the other
        // shifts the icon or the text.
        EXPECT_EQ(f.leftMargin(), 24);
        EXPECT_EQ(f.textIndent(), -24);
        EXPECT_EQ(f.lineHeight(), 2);
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                ++images;
        QTextLayout* layout = b.layout();
        if (layout->lineCount() > 1) {
            // Continuation lines start 24 points in, clear of the icon.
            EXPECT_NEAR(layout->lineAt(1).x() - layout->lineAt(0).x(), 24, 0.5);
            // Records that at least one paragraph had a second line. If none wrapped, the indent
            // check above would never run and the test would prove nothing about it.
            wrapped = true;
        }
    }
    // Stops the test before the fixed indexes below could read past the end. The seventh block is
    // the empty one left by the final line break.
    ASSERT_EQ(paragraphs.size(), 7);
    EXPECT_TRUE(paragraphs[6].isEmpty());
    EXPECT_TRUE(paragraphs[1].contains(QString::fromUtf8("\U0001D5E6 menu")));
    EXPECT_TRUE(paragraphs[3].contains(QString::fromUtf8("+ \u2212 text size")));
    EXPECT_TRUE(paragraphs[4].contains(QString::fromUtf8("r replays the line")));
    EXPECT_TRUE(paragraphs[5].contains(QString::fromUtf8("\u201cTV\u201d")));
    EXPECT_EQ(images, 6);
    EXPECT_TRUE(wrapped);
}

// Goes through QtDialogs::runModal, which makes the dialog itself, so the test has to find it as
// the active modal widget from a timer that fires during the call.
TEST_F(UiWidgets, RunModalShowsTheWelcomeAccessoryAndAnswers) {
    QtDialogs dialogs;
    Alert welcome;
    welcome.messageText = "Welcome to Caplumina";
    AlertAccessoryText accessory;
    accessory.text = Controller::onboardingBody(macTexts().welcome);
    welcome.accessory = accessory;
    welcome.buttons = {"Get Started"};
    bool seen = false;
    // Whatever happens below, the modal loop ends.
    QTimer guard;
    // Needed because an ASSERT inside the lambda below leaves only the lambda. The button would
    // then never be clicked, and without this timer runModal would not return.
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    guard.start(5000);
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QtAlertDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        seen = true;
        ASSERT_NE(d->accessory(), nullptr);
        EXPECT_EQ(d->accessory()->width(), 440);
        EXPECT_EQ(d->informativeLabel(), nullptr); // no informative text
        ASSERT_EQ(d->buttons().size(), 1u);
        EXPECT_EQ(d->buttons()[0]->text(), "Get Started");
        d->buttons()[0]->click();
    });
    EXPECT_EQ(dialogs.runModal(welcome), 1000);
    // Shows that the callback ran and found the dialog. The answer alone is not enough, since
    // closing a one-button alert also gives 1000.
    EXPECT_TRUE(seen);
}

// hasSymbolImage and drawnSymbol must agree: a known name is reported and drawn, an unknown one is
// neither. Otherwise a caller could be promised an image and get none.
TEST_F(UiWidgets, SymbolsDrawnForTheWelcomeNamesOnly) {
    QtDialogs dialogs;
    for (const char* name : {"tv", "doc.badge.plus", "arrow.up.and.down.and.arrow.left.and.right",
                             "keyboard", "lock.shield"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(dialogs.hasSymbolImage(name, 15, FontWeight::Semibold));
        auto img = drawnSymbol(name, 15, FontWeight::Semibold, Qt::black, 2);
        ASSERT_TRUE(img);
        // Size is in points and the last argument is the scale, so 15 points at scale 2 give 30
        // pixels.
        EXPECT_EQ(img->width(), 30);
        int inked = 0;
        // Counts pixels that are more than half opaque, so faint antialiasing does not pass for a
        // drawing.
        for (int y = 0; y < img->height(); ++y)
            for (int x = 0; x < img->width(); ++x)
                inked += qAlpha(img->pixel(x, y)) > 128;
        EXPECT_GT(inked, 40); // a visible drawing, not a blank square
    }
    EXPECT_FALSE(dialogs.hasSymbolImage("no.such.symbol", 15, FontWeight::Semibold));
    EXPECT_FALSE(drawnSymbol("no.such.symbol", 15, FontWeight::Semibold, Qt::black, 1));
}

// Checks the window without the player row: fixed size, slider ranges, texts, and then the order
// of the rows once it is shown.
TEST_F(UiWidgets, PreferencesWindowControlsAndLayout) {
    QtPreferencesView v(PreferencesWindow::viewContent(false), {});
    EXPECT_EQ(v.windowTitle(), "Caplumina Preferences");
    EXPECT_EQ(v.width(), 460);
    EXPECT_EQ(v.minimumSize(), v.maximumSize()); // not resizable
    // As tall as its rows: no empty band above the first, none cut below.
    v.layout()->activate();
    EXPECT_LE(v.slider(PreferenceSlider::Font)->geometry().top(), 24);
    for (const QWidget* w : v.findChildren<QWidget*>())
        EXPECT_LE(w->geometry().bottom(), v.height()) << w->metaObject()->className();
    EXPECT_FALSE(v.windowFlags() & Qt::WindowMinimizeButtonHint);
    // Slider positions are whole numbers, so values are stored in thousandths: 12 to 60 for text
    // size, 0 to 12 for the outline, 0.2 to 1 for opacity. The rows follow the order of
    // PreferenceSlider.
    const int ranges[3][2] = {{12000, 60000}, {0, 12000}, {200, 1000}};
    for (std::size_t i = 0; i < 3; ++i) {
        QSlider* s = v.slider(PreferenceSlider(i));
        EXPECT_EQ(s->minimum(), ranges[i][0]) << i;
        EXPECT_EQ(s->maximum(), ranges[i][1]) << i;
        EXPECT_EQ(s->width(), 220) << i;
        EXPECT_TRUE(s->hasTracking()) << i;
        EXPECT_EQ(v.valueLabel(PreferenceSlider(i))->width(), 44) << i;
    }
    ASSERT_EQ(v.backgroundPopup()->count(), 2);
    EXPECT_EQ(v.backgroundPopup()->itemText(0), "Transparent + outline");
    EXPECT_EQ(v.backgroundPopup()->itemText(1), "Black band");
    EXPECT_EQ(v.chooseButton()->text(), QString::fromUtf8("Choose\u2026"));
    EXPECT_EQ(v.folderText(), QString::fromUtf8("\u2014"));

    // Rows top to bottom; the grid is centred in the window.
    v.show();
    QApplication::processEvents();
    // Starts as a null rectangle, which a union ignores, so the result spans just the widgets
    // added below. Its middle is then compared with 230, half of the window's 460.
    QRect all;
    for (std::size_t i = 0; i < 3; ++i) {
        all |= v.slider(PreferenceSlider(i))->geometry();
        all |= v.valueLabel(PreferenceSlider(i))->geometry();
    }
    EXPECT_LT(v.slider(PreferenceSlider::Font)->y(), v.slider(PreferenceSlider::Stroke)->y());
    EXPECT_LT(v.slider(PreferenceSlider::Alpha)->y(), v.backgroundPopup()->y());
    EXPECT_LT(v.backgroundPopup()->y(), v.chooseButton()->y());
    const QList<QLabel*> labels = v.findChildren<QLabel*>();
    for (const char* title : {"Text size", "Outline", "Opacity", "Background", "Subtitle folder"}) {
        auto it = std::find_if(labels.begin(), labels.end(),
                               [&](QLabel* l) { return l->text() == title; });
        ASSERT_NE(it, labels.end()) << title;
        all |= (*it)->geometry();
    }
    EXPECT_NEAR(all.center().x(), 230, 30); // the rows sit in the middle across
    v.close(); // only hides
    EXPECT_FALSE(v.isVisible());
    // Delete-on-close would make Qt delete a view that lives on the stack here, and it would break
    // reopening the same window. Closing must only hide it.
    EXPECT_FALSE(v.testAttribute(Qt::WA_DeleteOnClose));
}

// Sets values as the program does, which must be silent, and then moves the controls as a user
// would, which must be reported once each.
TEST_F(UiWidgets, SliderMappingIsExactAndReportsOnlyTheUsersMoves) {
    int fontMoves = 0, alphaMoves = 0, bg = 0;
    PreferencesViewActions a;
    a.fontChanged = [&] { ++fontMoves; };
    a.strokeChanged = [] {};
    a.alphaChanged = [&] { ++alphaMoves; };
    a.bgChanged = [&] { ++bg; };
    QtPreferencesView v(PreferencesWindow::viewContent(false), a);

    // Holds the value given, the value read back and the slider position. Values outside the range
    // are clamped: 70 reads 60 at position 60000, and 5 reads 12 at position 12000.
    struct Case {
        PreferenceSlider s;
        double set, reads;
        int position;
    } cases[] = {
        {PreferenceSlider::Font, 70, 60, 60000},
        {PreferenceSlider::Font, 28, 28, 28000},
        {PreferenceSlider::Font, 5, 12, 12000},
        {PreferenceSlider::Stroke, 7, 7, 7000},
        {PreferenceSlider::Alpha, 0.92, 0.92, 920},
        // A value between steps is kept exactly while the slider stays untouched.
        {PreferenceSlider::Alpha, 0.7699999999999999, 0.7699999999999999, 770},
    };
    for (const Case& k : cases) {
        v.setSliderValue(k.s, k.set);
        // Compared exactly on purpose. 0.7699999999999999 rounds to position 770, which alone
        // would read back as 0.77, so the view must remember the value it was given until the
        // slider moves.
        EXPECT_EQ(v.sliderValue(k.s), k.reads) << k.set;
        EXPECT_EQ(v.slider(k.s)->value(), k.position) << k.set;
    }
    EXPECT_EQ(fontMoves + alphaMoves, 0);

    v.slider(PreferenceSlider::Alpha)->setValue(455); // the user drags
    EXPECT_EQ(alphaMoves, 1);
    EXPECT_EQ(v.sliderValue(PreferenceSlider::Alpha), 0.455);
    // The last text size set above was 5, clamped to 12, so going to the maximum is a real change.
    // A slider already at its maximum would send no signal and the count would stay at 0.
    v.slider(PreferenceSlider::Font)->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(fontMoves, 1);
    EXPECT_EQ(v.sliderValue(PreferenceSlider::Font), 60);

    v.selectBackground(1);
    EXPECT_EQ(bg, 0);
    EXPECT_EQ(v.selectedBackground(), 1);
    // There are only two entries, so index 7 leaves nothing selected and reads as -1; it is not
    // clamped to the last entry.
    v.selectBackground(7);
    EXPECT_EQ(v.selectedBackground(), -1);
    // Qt sends activated only for a choice by the user, not for a change made in code, so the test
    // has to emit it by hand.
    emit v.backgroundPopup()->activated(0);
    EXPECT_EQ(bg, 1);
}

// The full path and the shortened label are kept apart: folderText must return what was set, while
// the label fits 200 pixels. Cutting the middle keeps both the root and the last folder readable.
TEST_F(UiWidgets, FolderLabelTruncatesInTheMiddle) {
    QtPreferencesView v(PreferencesWindow::viewContent(false), {});
    const std::string longPath =
        "/media/library/television/Some Very Long Show Name (2004)/Season 01/subtitles/zh-Hans";
    v.setFolderText(longPath);
    EXPECT_EQ(v.folderText().toStdString(), longPath);
    const QString shown = v.folderLabel()->text();
    EXPECT_TRUE(shown.startsWith("/media"));
    EXPECT_TRUE(shown.endsWith("zh-Hans"));
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_LE(v.folderLabel()->fontMetrics().horizontalAdvance(shown), 200);
    v.setFolderText("/media/x");
    EXPECT_EQ(v.folderLabel()->text(), "/media/x");
}

// Opens the real window with a text size beyond the slider's range. The window may show the
// clamped 60, but merely opening it must not write that back over the stored 70.
TEST_F(UiWidgets, ControllerTextSizeSeventyWithTheRealWindow) {
    test::TestPlatform tp;
    QtDialogs qtDialogs;
    Platform p = tp.platformWith({.dialogs = &qtDialogs});
    Controller c(p, std::nullopt);
    c.fontSize = 70;
    c.alpha = 0.92;
    c.menuPrefs();
    auto& v = dynamic_cast<QtPreferencesView&>(c.prefsWindow->view());
    EXPECT_TRUE(v.isVisible());
    EXPECT_EQ(v.slider(PreferenceSlider::Font)->value(),
              v.slider(PreferenceSlider::Font)->maximum());
    EXPECT_EQ(v.valueLabel(PreferenceSlider::Font)->text(), "60");
    EXPECT_EQ(v.valueLabel(PreferenceSlider::Stroke)->text(), "7.0");
    EXPECT_EQ(v.valueLabel(PreferenceSlider::Alpha)->text(), "92%");
    EXPECT_EQ(c.fontSize, 70);
    // A real move does write through: position 45500 becomes 45.5. The label drops the fraction
    // and shows "45", while the controller keeps the exact value.
    v.slider(PreferenceSlider::Font)->setValue(45500);
    EXPECT_EQ(c.fontSize, 45.5);
    EXPECT_EQ(v.valueLabel(PreferenceSlider::Font)->text(), "45");
    v.close();
}

// The second argument of viewContent decides whether the box exists. Without it the pointer is
// null and startAtLogin still answers, with false.
TEST_F(UiWidgets, StartAtLoginBoxBelowThePlayerRowReportsOnlyTheUsersClicks) {
    QtPreferencesView plain(PreferencesWindow::viewContent(true), {});
    EXPECT_EQ(plain.startAtLoginBox(), nullptr);
    EXPECT_FALSE(plain.startAtLogin());

    int changes = 0;
    PreferencesViewActions a;
    a.startAtLoginChanged = [&] { ++changes; };
    QtPreferencesView v(PreferencesWindow::viewContent(true, true), a);
    QCheckBox* box = v.startAtLoginBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Start at Login");
    EXPECT_GT(v.height(), plain.height());
    v.show();
    QApplication::processEvents();
    EXPECT_GT(box->geometry().top(), v.playerCombo()->geometry().bottom());
    v.setStartAtLogin(true);
    EXPECT_TRUE(v.startAtLogin());
    EXPECT_EQ(changes, 0);
    // click() toggles as a user would. The box was switched on silently just above, so this turns
    // it off and gives the first and only report.
    box->click();
    EXPECT_FALSE(v.startAtLogin());
    EXPECT_EQ(changes, 1);
}

// Checks the full layout with the player row. Relations between rows are tested instead of fixed
// positions, since heights depend on the font in use.
TEST_F(UiWidgets, PlayerRowSitsBelowTheFolderRowInATallerWindow) {
    QtPreferencesView plain(PreferencesWindow::viewContent(false), {});
    EXPECT_EQ(plain.playerCombo(), nullptr);

    QtPreferencesView v(PreferencesWindow::viewContent(true), {});
    EXPECT_EQ(v.width(), 460);
    EXPECT_GT(v.height(), 240);
    EXPECT_EQ(v.minimumSize(), v.maximumSize());
    QComboBox* combo = v.playerCombo();
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEditable());
    // Without NoInsert, Qt would add typed text to the list when Enter is pressed.
    EXPECT_EQ(combo->insertPolicy(), QComboBox::NoInsert);
    EXPECT_EQ(combo->width(), 220);
    v.setPlayerItems({"Any player that is playing", "mpv", "vlc"});
    v.selectPlayer(1);
    v.setPlayerNote(
        "Following org.mpris.MediaPlayer2.mpv\nTakes effect when Caplumina starts again");
    v.show();
    QApplication::processEvents();

    const QList<QLabel*> labels = v.findChildren<QLabel*>();
    // Finds a row title by its exact text and gives null when there is none, so a renamed title
    // shows up at the first lookup.
    const auto label = [&](const char* title) {
        auto it = std::find_if(labels.begin(), labels.end(),
                               [&](QLabel* l) { return l->text() == title; });
        return it == labels.end() ? nullptr : *it;
    };
    QLabel* player = label("Player");
    ASSERT_NE(player, nullptr);
    // Rows top to bottom, the player row last, its label level with the list.
    EXPECT_LT(v.slider(PreferenceSlider::Font)->y(), v.slider(PreferenceSlider::Stroke)->y());
    EXPECT_LT(v.slider(PreferenceSlider::Alpha)->y(), v.backgroundPopup()->y());
    EXPECT_LT(v.backgroundPopup()->y(), v.chooseButton()->y());
    EXPECT_GE(combo->y(), v.chooseButton()->geometry().bottom());
    EXPECT_NEAR(player->geometry().center().y(), combo->geometry().center().y(), 2);
    EXPECT_GT(v.playerNote()->y(), combo->geometry().bottom());
    EXPECT_EQ(v.playerNote()->x(), combo->x());
    // Row titles are aligned at their right edge and controls at their left, which forms the two
    // columns. The longest title therefore sets where the others end.
    EXPECT_EQ(player->geometry().right(), label("Subtitle folder")->geometry().right());
    EXPECT_EQ(combo->x(), v.slider(PreferenceSlider::Font)->x());
    // Both note lines show, smaller than the row labels, and everything fits.
    EXPECT_EQ(v.playerNote()->text().count('\n'), 1);
    EXPECT_LT(v.playerNote()->font().pointSizeF(), player->font().pointSizeF());
    // The second subtitle's rows come last, below the player's note.
    EXPECT_GT(v.secondChooseButton()->y(), v.playerNote()->geometry().bottom());
    EXPECT_GT(v.secondSizeSlider()->y(), v.secondChooseButton()->geometry().bottom());
    EXPECT_EQ(v.secondSizeSlider()->x(), v.slider(PreferenceSlider::Font)->x());
    // Then the languages field, its note under it.
    EXPECT_GT(v.languagesField()->y(), v.secondSizeSlider()->geometry().bottom());
    EXPECT_EQ(v.languagesField()->x(), v.slider(PreferenceSlider::Font)->x());
    EXPECT_GT(v.languagesNote()->y(), v.languagesField()->geometry().bottom());
    // Joins the outermost widgets of the grid into one rectangle, then checks that it fits the
    // window and sits near its centre, within 30 pixels across and 20 down.
    QRect all = v.secondSizeSlider()->geometry() | label("Second subtitle size")->geometry() |
                v.secondShownBox()->geometry() | v.languagesNote()->geometry() |
                label("Subtitle languages")->geometry();
    for (std::size_t i = 0; i < 3; ++i)
        all |= v.valueLabel(PreferenceSlider(i))->geometry();
    EXPECT_TRUE(v.rect().contains(all));
    EXPECT_NEAR(all.center().x(), v.width() / 2, 30);
    EXPECT_NEAR(all.center().y(), v.height() / 2, 20);
    v.close();
}

// Text counts as changed only once it is committed, by Enter or by leaving the field, and only if
// it differs from what was there before.
TEST_F(UiWidgets, LanguagesFieldReportsCommittedTextOnly) {
    int changes = 0;
    PreferencesViewActions a;
    a.languagesChanged = [&] { ++changes; };
    QtPreferencesView v(PreferencesWindow::viewContent(false), a);
    QLineEdit* field = v.languagesField();
    EXPECT_EQ(field->placeholderText(), "e.g. Latvian, Russian");
    v.setLanguagesText("Latvian");
    EXPECT_EQ(v.languagesText(), "Latvian");
    const std::string longNote = "Not known: " + std::string(200, 'x');
    v.setLanguagesNote(longNote);
    EXPECT_EQ(v.languagesNoteText().toStdString(), longNote);
    // The visible note is held to 276 pixels, while languagesNoteText above still returns the full
    // 211 characters.
    EXPECT_LE(v.languagesNote()->fontMetrics().horizontalAdvance(v.languagesNote()->text()), 276);
    EXPECT_EQ(changes, 0); // nothing the program sets is reported

    v.show();
    field->setText("lv, ru");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return makes a line edit send editingFinished, and the report follows from that. setText on
    // its own just above reports nothing.
    QApplication::sendEvent(field, &enter);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(v.languagesText(), "lv, ru");
    emit field->editingFinished(); // leaving it unchanged
    EXPECT_EQ(changes, 1);
    v.close();
}

// Covers the three ways the player field can change: set by the program, picked from the list, and
// typed. Only the last two are reported.
TEST_F(UiWidgets, PlayerListReportsChoicesAndCommittedTextOnly) {
    int changes = 0;
    std::vector<std::string> seen;
    PreferencesViewActions a;
    // The actions are handed to the view's constructor, before the view exists, so the callback
    // reaches it through this pointer. It is captured by reference and must be set before anything
    // can report a change.
    QtPreferencesView* view = nullptr;
    a.playerChanged = [&] {
        ++changes;
        seen.push_back(view->playerText());
    };
    QtPreferencesView v(PreferencesWindow::viewContent(true), a);
    view = &v;
    QComboBox* combo = v.playerCombo();
    v.setPlayerItems({"Any player that is playing", "mpv", "vlc"});
    v.selectPlayer(2);
    EXPECT_EQ(v.playerText(), "vlc");
    v.setPlayerText("totem");
    EXPECT_EQ(v.playerText(), "totem");
    // "totem" is not in the list, so the field shows it with no entry selected. Text and index are
    // separate states of an editable combo box.
    EXPECT_EQ(combo->currentIndex(), -1);
    // Refilling the list must not wipe a typed name, as would happen if the box were simply
    // cleared and filled again.
    v.setPlayerItems({"Any player that is playing", "mpv"}); // the field keeps its text
    EXPECT_EQ(v.playerText(), "totem");
    v.selectPlayer(9);
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(changes, 0); // nothing the program sets is reported

    combo->setCurrentIndex(1); // the user picks "mpv"
    emit combo->activated(1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(seen.back(), "mpv");

    v.show();
    combo->lineEdit()->setText("  my-player ");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(combo->lineEdit(), &enter);
    ASSERT_EQ(changes, 2);
    // The view passes the text on with its spaces. Any trimming or checking is left to whoever
    // receives the report.
    EXPECT_EQ(seen.back(), "  my-player ");
    EXPECT_EQ(combo->count(), 2); // typed text is never added to the list
    // Leaving the field without a change reports nothing more.
    emit combo->lineEdit()->editingFinished();
    EXPECT_EQ(changes, 2);
    // "vlc" left the list when it was refilled with two entries, so this is typed text again. It
    // differs from the last committed text, so leaving the field reports it even without Enter.
    combo->lineEdit()->setText("vlc");
    emit combo->lineEdit()->editingFinished();
    EXPECT_EQ(changes, 3);
    v.close();
}

// Each line is shortened separately. Shortening the note as a whole could cut out the line break
// and lose the second message, which here fits and stays unchanged.
TEST_F(UiWidgets, PlayerNoteTruncatesEachLineInTheMiddle) {
    QtPreferencesView v(PreferencesWindow::viewContent(true), {});
    const std::string longName =
        "Following org.mpris.MediaPlayer2.chromium.instance_123456789_987654321_with_a_tail";
    v.setPlayerNote(longName + "\nTakes effect when Caplumina starts again");
    const QStringList lines = v.playerNote()->text().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("Following"));
    EXPECT_TRUE(lines[0].endsWith("tail"));
    EXPECT_TRUE(lines[0].contains(QChar(0x2026)));
    EXPECT_LE(v.playerNote()->fontMetrics().horizontalAdvance(lines[0]), 276);
    EXPECT_EQ(lines[1], "Takes effect when Caplumina starts again");
    EXPECT_EQ(v.playerNoteText().toStdString(),
              longName + "\nTakes effect when Caplumina starts again");
    EXPECT_FALSE(v.playerNote()->toolTip().isEmpty());
}

// Runs the whole path with a real window: the choice goes from the combo box through the
// controller into the stored defaults, and the result comes back to the note and the field.
TEST_F(UiWidgets, ChoosingAPlayerInTheRealWindowStoresIt) {
    test::TestPlatform tp;
    tp.players.choice = true;
    tp.players.running = {"vlc", "mpv"};
    tp.players.inUse = "mpv";
    tp.players.followed = "org.mpris.MediaPlayer2.mpv";
    QtDialogs qtDialogs;
    Platform p = tp.platformWith({.dialogs = &qtDialogs});
    Controller c(p, std::nullopt);
    tp.defaults.setString("PlayerName", "mpv");
    c.menuPrefs();
    auto& v = dynamic_cast<QtPreferencesView&>(c.prefsWindow->view());
    QComboBox* combo = v.playerCombo();
    ASSERT_NE(combo, nullptr);
    // The fixed first entry plus the two running players. They are given as vlc, mpv but listed by
    // name, so vlc ends up at index 2.
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "Any player that is playing");
    EXPECT_EQ(combo->currentText(), "mpv");
    EXPECT_EQ(v.playerNoteText(), "Following org.mpris.MediaPlayer2.mpv");

    combo->setCurrentIndex(2); // vlc, as the user picks it
    emit combo->activated(2);
    EXPECT_EQ(tp.defaults.stringForKey("PlayerName"), "vlc");
    // The stored name is now vlc while the player in use is still mpv, so the note gains its
    // second line. Before the choice both were mpv and one line was enough.
    EXPECT_EQ(v.playerNoteText(),
              "Following org.mpris.MediaPlayer2.mpv\nTakes effect when Caplumina starts again");

    combo->lineEdit()->setText("not a name");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(combo->lineEdit(), &enter);
    // A name that is not accepted leaves the stored value alone, and the field goes back to it, so
    // the window never shows a player that was not saved.
    EXPECT_EQ(tp.defaults.stringForKey("PlayerName"), "vlc");
    EXPECT_EQ(combo->currentText(), "vlc"); // the kept value is shown again
    v.close();
}

// Both calls must report failure through their result: there is no settings address to offer, and
// text that is not a link is not opened.
TEST_F(UiWidgets, QtWorkspaceHasNoAutomationPane) {
    QtWorkspace w;
    EXPECT_FALSE(w.automationSettingsURL());
    EXPECT_FALSE(w.openURL("not a link"));
}

} // namespace
} // namespace caplumina
