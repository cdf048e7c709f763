#include "platform/qt/QtApplication.h"

#include "platform/posix/ChildProcess.h"

#include <QApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <unistd.h>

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

class QtWakeTimer final : public WakeTimer {
public:
    explicit QtWakeTimer(std::function<void()> action) : action_(std::move(action)) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] { action_(); });
    }
    void fireIn(double seconds) override {
        // Rounded up: a cue due at 12.3456 s shows on the first firing at or
        // after it; less a hair of floating-point error (0.501 s must stay 501 ms).
        const double ms = std::ceil(std::clamp(seconds, 0.0, 86400.0) * 1000.0 - 1e-6);
        timer_.start(static_cast<int>(ms));
    }

private:
    QTimer timer_;
    std::function<void()> action_;
};

// The write end of the self-pipe: a signal handler may only write to it.
int gSignalPipeWrite = -1;

void onTerminationSignal(int signo) {
    const unsigned char b = static_cast<unsigned char>(signo);
    if (gSignalPipeWrite >= 0) [[maybe_unused]]
        auto n = ::write(gSignalPipeWrite, &b, 1);
}

} // namespace

void QtApplication::terminateOnSignals() {
    if (gSignalPipeWrite >= 0)
        return;
    Pipe pipe(true);
    if (!pipe.ok())
        return;
    // Both ends live as long as the process.
    gSignalPipeWrite = pipe.write.release();
    const int readEnd = pipe.read.release();
    auto* notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, fd = readEnd] {
        unsigned char buf[16];
        while (::read(fd, buf, sizeof buf) > 0) {
        }
        terminate();
    });
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

QtApplication::QtApplication(QApplication& app) : app_(app) {
    // Quitting from the last closed window would end a menu-bar program whose
    // only windows are dialogs.
    QApplication::setQuitOnLastWindowClosed(false);
    connect(&app_, &QCoreApplication::aboutToQuit, this, [this] { runWillTerminate(); });
}

void QtApplication::setNativeHooks(
    std::function<void()> accessory, std::function<void()> activate,
    std::function<void(std::function<void()>)> observeWillTerminate) {
    nativeAccessory_ = std::move(accessory);
    nativeActivate_ = std::move(activate);
    if (observeWillTerminate)
        observeWillTerminate([this] { runWillTerminate(); });
}

void QtApplication::runWillTerminate() {
    // The system's notice and Qt's end of the loop may both arrive.
    if (willTerminateRan_ || !willTerminate_)
        return;
    willTerminateRan_ = true;
    willTerminate_();
}

void QtApplication::setAccessoryPolicy() {
    // Accessory windows are created as tool windows, which desktops keep off
    // the taskbar; the OS layer may add its own policy (the Dock's).
    accessory_ = true;
    if (nativeAccessory_)
        nativeAccessory_();
}

std::unique_ptr<Timer> QtApplication::scheduleRepeating(double intervalSeconds,
                                                        std::function<void()> action) {
    return std::make_unique<QtTimer>(intervalSeconds, std::move(action));
}

std::unique_ptr<WakeTimer> QtApplication::makeWakeTimer(std::function<void()> action) {
    return std::make_unique<QtWakeTimer>(std::move(action));
}

void QtApplication::postToMain(std::function<void()> work) {
    QMetaObject::invokeMethod(
        this, [w = std::move(work)] { w(); }, Qt::QueuedConnection);
}

void QtApplication::activateIgnoringOtherApps() {
    if (nativeActivate_)
        nativeActivate_();
    if (QWidget* w = QApplication::activeModalWidget())
        w->activateWindow();
}

void QtApplication::terminate() {
    if (terminating_)
        return;
    terminating_ = true;
    // Modal loops started with exec() must end before the main loop can.
    QMetaObject::invokeMethod(
        &app_,
        [] {
            QApplication::closeAllWindows();
            QApplication::quit();
        },
        Qt::QueuedConnection);
    QApplication::exit(0);
}

void QtApplication::setWillTerminateHandler(std::function<void()> handler) {
    willTerminate_ = std::move(handler);
}

} // namespace caplumina
