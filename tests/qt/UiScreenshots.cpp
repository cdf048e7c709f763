// Renders the menu, the preferences window, the welcome window and the
// about box to PNG files, for looking at them and for the documentation:
//   ui_screenshots OUTPUT_FOLDER
// On a real display (Xvfb with a window manager) each window is shown and
// the screen region under it is captured, title bar included; on the
// offscreen platform the widgets render themselves.

#include "core/Controller.h"
#include "platform/qt/QtAlertDialog.h"
#include "platform/qt/QtPreferencesView.h"
#include "platform/qt/QtStatusBar.h"
#include "ui/Onboarding.h"
#include "ui/PlatformTexts.h"
#include "ui/PlayerRow.h"
#include "ui/PreferencesWindow.h"
#include "ui/StatusMenu.h"
#include "ui/UiTexts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace caplumina {
namespace {

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

bool onRealDisplay() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

QImage capture(QWidget& w) {
    if (onRealDisplay()) {
        settle(600);
        const QRect frame = w.frameGeometry();
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
            .toImage();
    }
    return w.grab().toImage();
}

void save(const QImage& image, const QString& path) {
    if (!image.save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s %dx%d\n", qPrintable(path), image.width(), image.height());
}

/// The menu with its submenu open beside it, on a light backdrop.
void shootMenu(const QString& dir, const PlatformTexts& texts) {
    const Menu model = makeMenu(statusMenuEntries(texts), WeakRef<Controller>{});
    auto menu = buildQMenu(model);
    menu->popup(QPoint(40, 40));
    settle(200);
    QAction* timing = nullptr;
    for (QAction* a : menu->actions())
        if (a->menu())
            timing = a;
    menu->setActiveAction(timing);
    timing->menu()->popup(menu->mapToGlobal(menu->actionGeometry(timing).topRight()));
    settle(300);
    const QImage main = capture(*menu);
    const QImage sub = capture(*timing->menu());
    const QPoint subAt = timing->menu()->pos() - menu->pos();
    QImage out(std::max(main.width(), subAt.x() + sub.width()) + 16 + 96,
               std::max(main.height(), subAt.y() + sub.height()) + 16, QImage::Format_ARGB32);
    out.fill(QColor(236, 236, 236));
    QPainter p(&out);
    p.drawImage(8, 8, main);
    p.drawImage(8 + subAt.x(), 8 + subAt.y(), sub);
    p.end();
    // The tray icon, four times enlarged, in the top right corner.
    const QImage icon = renderDrawnIcon(statusIcon(), 4);
    QImage framed = out;
    QPainter q(&framed);
    q.drawImage(QRect(framed.width() - 84, framed.height() - 84, 72, 72), icon);
    q.end();
    save(framed, dir + "/menu.png");
    timing->menu()->close();
    menu->close();
}

void shootPreferences(const QString& dir) {
    // As on Linux, with the player row (mpv followed, a browser also on the
    // bus), the second subtitle's rows and the "Start at Login" box.
    QtPreferencesView v(PreferencesWindow::viewContent(true, true), {});
    v.setSliderValue(PreferenceSlider::Font, 28);
    v.setValueText(PreferenceSlider::Font, "28");
    v.setSliderValue(PreferenceSlider::Stroke, 7);
    v.setValueText(PreferenceSlider::Stroke, "7.0");
    v.setSliderValue(PreferenceSlider::Alpha, 0.92);
    v.setValueText(PreferenceSlider::Alpha, "92%");
    v.selectBackground(0);
    v.setFolderText("/home/me/Videos/Subtitles/The Long Show (2004)/Season 01");
    v.setPlayerItems(PlayerRow::items({"mpv", "firefox"}));
    v.selectPlayer(*PlayerRow::itemFor(PlayerRow::items({"mpv", "firefox"}), "mpv"));
    v.setPlayerNote(PlayerRow::note("mpv", "mpv", "org.mpris.MediaPlayer2.mpv"));
    v.setSecondFileText(PreferencesWindow::kNoSecondText);
    v.setSecondSizeText("80%");
    v.setSecondShown(true);
    v.setStartAtLogin(true);
    // A second subtitle loaded and shown, at its default size.
    v.setSecondFileText("Show.S01E05.en.srt");
    v.setSecondSize(0.8);
    v.setSecondSizeText("80%");
    v.setSecondShown(true);
    v.makeKeyAndOrderFront();
    v.center();
    save(capture(v), dir + "/preferences.png");
    // A long name of the second subtitle, shortened by whole words.
    v.setSecondFileText("The.Long.Show.Name.S01E02.en.srt");
    save(capture(v), dir + "/preferences-second.png");
    v.close();
}

void shootAlert(const Alert& alert, const QString& path) {
    QtAlertDialog d(alert);
    d.show();
    settle(100);
    save(capture(d), path);
    d.close();
}

} // namespace
} // namespace caplumina

int main(int argc, char** argv) {
    using namespace caplumina;
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ui_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    QApplication::setWindowIcon(drawnIcon(statusIcon()));

    // The Linux program's texts, following mpv.
    const PlatformTexts texts = linuxTexts("mpv");
    shootMenu(dir, texts);
    shootPreferences(dir);

    Alert welcome;
    welcome.messageText = ui::kWelcomeTitle;
    AlertAccessoryText accessory;
    accessory.text = Controller::onboardingBody(texts.welcome);
    welcome.accessory = accessory;
    welcome.buttons = {ui::kWelcomeButton};
    shootAlert(welcome, dir + "/welcome.png");

    Alert about;
    about.messageText = ui::kAboutTitle;
    about.informativeText = texts.aboutText;
    shootAlert(about, dir + "/about.png");

    Alert permission;
    permission.messageText = texts.permissionTitle;
    permission.informativeText = texts.permissionText;
    permission.buttons = {texts.permissionOpenButton, ui::kPermissionLaterButton};
    shootAlert(permission, dir + "/permission.png");
    return 0;
}
