// The Qt application layer: timers inside modal loops, settings store.

#include "platform/qt/QtApplication.h"

#include "platform/qt/QtDefaults.h"
#include "platform/qt/SettingsStore.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace caplumina {
namespace {

QApplication& qapp() {
    static int argc = 1;
    static char name[] = "qt_application_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

TEST(QtApplication, RepeatingTimerKeepsFiringInsideAModalDialog) {
    QtApplication app(qapp());
    int fired = 0;
    auto timer = app.scheduleRepeating(0.05, [&] { ++fired; });
    QDialog dialog;
    int firedWhenModalStarted = -1;
    QTimer::singleShot(0, &dialog, [&] { firedWhenModalStarted = fired; });
    QTimer::singleShot(600, &dialog, [&] { dialog.accept(); });
    dialog.exec();
    ASSERT_GE(firedWhenModalStarted, 0);
    // 0.6 s at 0.05 s: about 12 firings; a loaded machine may deliver fewer.
    EXPECT_GE(fired - firedWhenModalStarted, 5);
}

TEST(QtApplication, DestroyedTimerStops) {
    QtApplication app(qapp());
    int fired = 0;
    auto timer = app.scheduleRepeating(0.01, [&] { ++fired; });
    timer.reset();
    QDialog dialog;
    QTimer::singleShot(100, &dialog, [&] { dialog.accept(); });
    dialog.exec();
    EXPECT_EQ(fired, 0);
}

TEST(QtApplication, PostToMainRunsQueuedWorkFromAnotherThread) {
    QtApplication app(qapp());
    bool ran = false;
    std::thread t([&] { app.postToMain([&] { ran = true; }); });
    t.join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

TEST(QtDefaults, RegisteredValuesAnswerUntilWrittenAndAreNeverStored) {
    qapp();
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    {
        QtDefaults d(path);
        d.registerDefaults({{"FontSize", 28.0}, {"BGMode", 0LL}});
        EXPECT_EQ(d.doubleForKey("FontSize"), 28.0);
        EXPECT_FALSE(d.settings().contains("FontSize"));
        d.setDouble("FontSize", 34.5);
        d.setBool("DidOnboard", true);
        d.setString("SubtitleFolder", "/media/\u5f71\u7247");
        d.setInteger("BGMode", 1);
    }
    QtDefaults again(path); // a restart reads back the same values
    again.registerDefaults({{"FontSize", 28.0}});
    EXPECT_EQ(again.doubleForKey("FontSize"), 34.5);
    EXPECT_TRUE(again.boolForKey("DidOnboard"));
    EXPECT_EQ(again.integerForKey("BGMode"), 1);
    EXPECT_EQ(again.stringForKey("SubtitleFolder"), "/media/\u5f71\u7247");
    EXPECT_FALSE(again.boolForKey("DebugLog"));
    EXPECT_FALSE(again.stringForKey("Missing"));
}

// Another writer holds the file's lock: a change is seen at once, and the
// store gets it when the lock goes. Writing on the caller's thread would wait
// here until the watchdog lets go, and fail.
TEST(SettingsStore, AChangeNeverWaitsForTheStoreAndReachesItWhenTheStoreIsFree) {
    qapp();
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    QLockFile otherWriter(path + ".lock");
    ASSERT_TRUE(otherWriter.lock());
    std::promise<void> returned;
    bool watchdogFired = false;
    std::thread watchdog([&, done = returned.get_future()] {
        if (done.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
            watchdogFired = true;
            otherWriter.unlock();
        }
    });
    SettingsStore store(path);
    store.setValue("SubtitleFolder", QStringLiteral("/media/\u5f71\u7247"));
    store.setValue("FontSize", 34.5);
    store.setValue("FontSize", 36.0); // the later value wins
    returned.set_value();
    watchdog.join();
    EXPECT_FALSE(watchdogFired);
    EXPECT_EQ(store.value("FontSize").toDouble(), 36.0);
    EXPECT_FALSE(QFile::exists(path)); // (a QSettings would wait for the writer's lock)

    otherWriter.unlock();
    EXPECT_EQ(store.flush(), QSettings::NoError);
    const QSettings written(path, QSettings::IniFormat);
    EXPECT_EQ(written.value("FontSize").toDouble(), 36.0);
    EXPECT_EQ(written.value("SubtitleFolder").toString(), QStringLiteral("/media/\u5f71\u7247"));
    EXPECT_EQ(SettingsStore(path).value("FontSize").toDouble(), 36.0);
}

TEST(SettingsStore, AStoreThatCannotBeWrittenSaysSoAndKeepsTheValue) {
    qapp();
    QTemporaryDir dir;
    QFile notADirectory(dir.filePath("file"));
    ASSERT_TRUE(notADirectory.open(QIODevice::WriteOnly));
    notADirectory.close();
    SettingsStore store(dir.filePath("file/settings.ini"));
    store.setValue("DidOnboard", true);
    EXPECT_EQ(store.flush(), QSettings::AccessError);
    EXPECT_TRUE(store.value("DidOnboard").toBool());
}

// Kept last: it ends the application's event loop.
TEST(QtApplication, TerminationSignalRunsTheWillTerminateHandler) {
    QtApplication app(qapp());
    app.terminateOnSignals();
    int handled = 0;
    app.setWillTerminateHandler([&] { ++handled; });
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); }); // never hang
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(handled, 1);
}

// The OS layer's hooks: the accessory policy and activation reach it, and the
// system's will-terminate notice and Qt's end of the loop run the handler once.
TEST(QtApplication, NativeHooksRunAndWillTerminateRunsOnce) {
    QtApplication app(qapp());
    int accessory = 0, activated = 0, handled = 0;
    std::function<void()> systemNotice;
    app.setNativeHooks([&] { ++accessory; }, [&] { ++activated; },
                       [&](std::function<void()> h) { systemNotice = std::move(h); });
    ASSERT_TRUE(systemNotice);
    app.setWillTerminateHandler([&] { ++handled; });
    app.setAccessoryPolicy();
    EXPECT_TRUE(app.accessory());
    app.activateIgnoringOtherApps();
    EXPECT_EQ(accessory, 1);
    EXPECT_EQ(activated, 1);

    QTimer::singleShot(0, [&] {
        systemNotice();
        systemNotice();
        QCoreApplication::exit(0); // Qt's own end follows the notice
    });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); }); // never hang
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(handled, 1);
}

} // namespace
} // namespace caplumina
