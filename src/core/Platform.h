#pragma once
// Everything the controller reaches of the platform, passed in at construction
// so that tests can hand it fakes.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace caplumina {

class Clock;
class Defaults;
class Application;
class SystemLog;
class WindowSystem;
class Screens;
class Fonts;
class TextMeasure;
class FileChooser;
class Dialogs;
class Workspace;
class StatusBar;
class PlayerDirectory;
class LoginItem;
struct PlatformTexts;
class Updater;
class SyncSource;
class BackgroundWork;
class AudioListening;
class Steering;
class Clipboard;
class LinesView;

struct Platform {
    Clock& clock;
    Defaults& defaults;
    Application& app;
    SystemLog& log;
    WindowSystem& windows;
    Screens& screens;
    Fonts& fonts;
    TextMeasure& textMeasure;
    FileChooser& fileChooser;
    Dialogs& dialogs;
    Workspace& workspace;
    StatusBar& statusBar;
    /// The players the user may choose to follow, and the one followed.
    PlayerDirectory& players;
    /// The texts that name what the program follows on this platform.
    const PlatformTexts& texts;
    /// Starting the program at login, where the platform offers it.
    LoginItem& loginItem;
    /// Runs file reading and parsing off the main thread.
    BackgroundWork& background;
    /// Builds the application-update controller, already started.
    std::function<std::unique_ptr<Updater>()> makeUpdater;
    /// Builds the playback source (a FusedSync in the program).
    std::function<std::unique_ptr<SyncSource>()> makeSync;
    /// Hearing the followed player for sync to audio; none where it cannot.
    AudioListening* audio = nullptr;
    /// Builds the steering of the followed player (seek, pause, play); empty
    /// where the platform cannot steer it.
    std::function<std::unique_ptr<Steering>()> makeSteering = nullptr;
    /// The system clipboard; none where there is none.
    Clipboard* clipboard = nullptr;
    /// Builds the window with the list of lines; empty where there is none.
    std::function<std::unique_ptr<LinesView>()> makeLinesView = nullptr;
    /// The languages of the user's locale, most preferred first, as the
    /// system names them ("lv-LV", "en_GB.UTF-8"); empty where none is set.
    std::function<std::vector<std::string>()> systemLanguages = {};
};

} // namespace caplumina
