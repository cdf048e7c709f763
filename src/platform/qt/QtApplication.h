#pragma once
// Application on Qt: QTimer-based timers (they keep firing inside nested event
// loops such as QDialog::exec and QMenu::exec), queued main-thread work.

#include "platform/Application.h"

#include <QObject>

class QApplication;

namespace caplumina {

class QtApplication final : public QObject, public Application {
    Q_OBJECT
public:
    explicit QtApplication(QApplication& app);

    void setAccessoryPolicy() override;
    std::unique_ptr<Timer> scheduleRepeating(double intervalSeconds,
                                             std::function<void()> action) override;
    std::unique_ptr<WakeTimer> makeWakeTimer(std::function<void()> action) override;
    void postToMain(std::function<void()> work) override;
    void activateIgnoringOtherApps() override;
    void terminate() override;
    void setWillTerminateHandler(std::function<void()> handler) override;

    /// Whether setAccessoryPolicy() ran; windows read it to keep off the taskbar.
    bool accessory() const { return accessory_; }

    /// What the OS layer does beyond Qt (see QtNativeHooks); empty ones do nothing.
    void setNativeHooks(std::function<void()> accessory, std::function<void()> activate,
                        std::function<void(std::function<void()>)> observeWillTerminate);

    /// Turns SIGTERM, SIGINT and SIGHUP (log-out, Ctrl+C, a closed terminal)
    /// into an orderly terminate(), so the will-terminate handler runs.
    void terminateOnSignals();

private:
    void runWillTerminate();

    QApplication& app_;
    std::function<void()> willTerminate_;
    bool willTerminateRan_ = false;
    std::function<void()> nativeAccessory_, nativeActivate_;
    bool accessory_ = false;
    bool terminating_ = false;
};

} // namespace caplumina
