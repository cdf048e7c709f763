#include "platform/qt/QtApplication.h"

#include <QApplication>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>

namespace caplumina {

namespace {

class QtTimer final : public Timer {
public:
    QtTimer(double interval, std::function<void()> action) : action_(std::move(action)) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(static_cast<int>(interval * 1000.0 + 0.5));
        QObject::connect(&timer_, &QTimer::timeout, [this] { action_(); });
        timer_.start();
    }

private:
    QTimer timer_;
    std::function<void()> action_;
};

} // namespace

QtApplication::QtApplication(QApplication& app) : app_(app) {
    // Quitting from the last closed window would end a menu-bar program whose
    // only windows are dialogs.
    QApplication::setQuitOnLastWindowClosed(false);
    connect(&app_, &QCoreApplication::aboutToQuit, this, [this] {
        if (willTerminate_)
            willTerminate_();
    });
}

void QtApplication::setAccessoryPolicy() {
    // Qt has no Dock policy on Linux; accessory windows are created as tool
    // windows, which desktops keep off the taskbar.
    accessory_ = true;
}

std::unique_ptr<Timer> QtApplication::scheduleRepeating(double intervalSeconds,
                                                        std::function<void()> action) {
    return std::make_unique<QtTimer>(intervalSeconds, std::move(action));
}

void QtApplication::postToMain(std::function<void()> work) {
    QMetaObject::invokeMethod(this, [w = std::move(work)] { w(); }, Qt::QueuedConnection);
}

void QtApplication::activateIgnoringOtherApps() {
    if (QWidget* w = QApplication::activeModalWidget())
        w->activateWindow();
}

void QtApplication::terminate() {
    if (terminating_)
        return;
    terminating_ = true;
    // Modal loops started with exec() must end before the main loop can.
    QMetaObject::invokeMethod(&app_, [] { QApplication::closeAllWindows(); QApplication::quit(); },
                              Qt::QueuedConnection);
    QApplication::exit(0);
}

void QtApplication::setWillTerminateHandler(std::function<void()> handler) {
    willTerminate_ = std::move(handler);
}

} // namespace caplumina
