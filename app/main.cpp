// The program: the command line, the one instance per session, the Qt
// platform, the application delegate and the event loop. With --render-png or
// --preview it draws one panel state instead (see PanelScene.h).

#include "app/PanelScene.h"
#include "app/PlaybackSource.h"
#include "core/AppDelegate.h"
#include "core/CommandLine.h"
#include "platform/LoginItem.h"
#include "platform/posix/SystemClock.h"
#include "platform/qt/QtApplication.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtDefaults.h"
#include "platform/qt/QtLinesView.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtSingleInstance.h"
#include "sync/PlayerSteering.h"
#include "sync/SyncSource.h"

#include <QApplication>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <filesystem>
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

    LaunchCommand launch;
    if (!scene) {
        std::error_code cwdError;
        launch = parseCommandLine(arguments, std::filesystem::current_path(cwdError).string(),
                                  fileExistsAtPath);
        std::fputs(launch.errors.c_str(), stderr);
        if (!launch.start) {
            std::fputs(launch.output.c_str(), stdout);
            return launch.exitCode;
        }
    }

    // In a Wayland session the strip needs XWayland to stay on top.
    prepareDisplaySession();
    QApplication qapp(argc, argv);
    endDisplaySessionSetup();
    // Qt adopts the user's locale for the C library; every number the program
    // writes (status texts, the timing sidecar) uses a full stop.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setOrganizationName("Caplumina");
    QApplication::setApplicationName("Caplumina");

    if (scene)
        return runScene(qapp, *scene);

    // A later start hands its request to the running instance and ends here.
    QString instanceError;
    const QString socketPath = QtSingleInstance::socketPath(instanceError);
    QtSingleInstance instance(socketPath);
    if (!socketPath.isEmpty()) {
        switch (instance.claim(launch.subtitlePath, instanceError)) {
        case QtSingleInstance::Role::HandedOver:
            return 0;
        case QtSingleInstance::Role::Refused:
            std::fprintf(stderr, "caplumina: %s\n", qPrintable(instanceError));
            return 1;
        case QtSingleInstance::Role::Primary:
            break;
        case QtSingleInstance::Role::Failed:
            std::fprintf(stderr, "caplumina: %s; starting on its own\n", qPrintable(instanceError));
            break;
        }
    } else {
        std::fprintf(stderr, "caplumina: %s; starting on its own\n", qPrintable(instanceError));
    }
    std::vector<std::string> launchArguments{arguments.front()};
    if (launch.subtitlePath)
        launchArguments.push_back(*launch.subtitlePath);

    // The player setting is read once, here, before any thread starts (a
    // change takes effect at the next start). The playback services outlive
    // the platform, which lists their players, and the delegate, whose
    // controller owns the source. Their clock reads the same monotonic time
    // as the platform's.
    const std::unique_ptr<LoginItem> loginItem = makeLoginItem();
    SystemClock playbackClock;
    PlaybackSource playback(playbackClock, QtDefaults());
    QtPlatform platform(
        qapp, [&playback] { return playback.makeSource(); }, playback.playerDirectory(),
        playback.texts(), *loginItem, nativeHooks());

    platform.platform().audio = playback.audioListening();
    platform.platform().makeSteering = [&playback] { return playback.makeSteering(); };
    QtClipboard clipboard;
    platform.platform().clipboard = &clipboard;
    platform.platform().makeLinesView = [] { return makeQtLinesView(); };
    platform.application().setAccessoryPolicy();
    platform.application().terminateOnSignals();
    AppDelegate delegate;
    platform.application().setWillTerminateHandler(
        [&delegate] { delegate.applicationWillTerminate(); });
    // Launching has finished once the event loop runs.
    QTimer::singleShot(0, &qapp, [&] {
        delegate.applicationDidFinishLaunching(platform.platform(), launchArguments);
        instance.setRequestHandler([&delegate](const QtSingleInstance::Request& request) {
            if (delegate.controller)
                delegate.controller->openFromAnotherStart(request);
        });
    });
    const int rc = QApplication::exec();
    return rc;
}
