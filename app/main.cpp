// The program: the Qt platform, the application delegate and the event loop.
// With --render-png or --preview it draws one panel state instead (see PanelScene.h).

#include "app/PanelScene.h"
#include "app/PlaybackSource.h"
#include "core/AppDelegate.h"
#include "platform/posix/SystemClock.h"
#include "platform/qt/QtApplication.h"
#include "platform/qt/QtDefaults.h"
#include "platform/qt/QtPlatform.h"
#include "sync/SyncSource.h"

#include <QApplication>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace caplumina;
    std::vector<std::string> arguments(argv, argv + argc);

    std::string error;
    const std::optional<SceneOptions> scene = parseSceneOptions(arguments, error);
    if (!error.empty()) {
        std::fprintf(stderr, "caplumina: %s\n%s", error.c_str(), sceneUsage());
        return 2;
    }
    // A render needs no display.
    if (scene && !scene->preview && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication qapp(argc, argv);
    // Qt adopts the user's locale for the C library; every number the program
    // writes (status texts, the timing sidecar) uses a full stop.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setOrganizationName("Caplumina");
    QApplication::setApplicationName("Caplumina");

    if (scene)
        return runScene(qapp, *scene);

    // The player setting is read once, here, before any thread starts (a
    // change takes effect at the next start). The playback services outlive
    // the platform, which lists their players, and the delegate, whose
    // controller owns the source. Their clock reads the same monotonic time
    // as the platform's.
    SystemClock playbackClock;
    PlaybackSource playback(playbackClock, QtDefaults());
    QtPlatform platform(
        qapp, [&playback] { return playback.makeSource(); }, playback.playerDirectory());

    platform.platform().audio = &playback.audioListening();
    platform.application().setAccessoryPolicy();
    platform.application().terminateOnSignals();
    AppDelegate delegate;
    platform.application().setWillTerminateHandler(
        [&delegate] { delegate.applicationWillTerminate(); });
    // Launching has finished once the event loop runs.
    QTimer::singleShot(
        0, &qapp, [&] { delegate.applicationDidFinishLaunching(platform.platform(), arguments); });
    const int rc = QApplication::exec();
    return rc;
}
