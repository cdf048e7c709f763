#pragma once
// What an OS layer does beyond Qt, handed to QtPlatform by the program. Every
// hook left empty keeps Qt's own way, which is all Linux needs; the macOS
// layer fills them with AppKit calls (src/platform/mac).

#include <functional>
#include <memory>

namespace caplumina {

class Dialogs;
class PanelWindow;
class QtPanelWindow;
class SystemLog;
class Updater;
class WindowShaper;
class Workspace;

struct QtNativeHooks {
    /// Runs the application as an accessory (no Dock icon, no menu bar of its own).
    std::function<void()> setAccessoryPolicy;
    /// Brings the application in front of all others.
    std::function<void()> activateIgnoringOtherApps;
    /// Calls the handler when the system is about to end the application
    /// (log-out, a quit from the Dock); Qt's own end of the loop calls it too.
    std::function<void(std::function<void()> handler)> observeWillTerminate;
    /// Takes each new panel and returns the window the controller uses
    /// (one that also configures the native window).
    std::function<std::unique_ptr<PanelWindow>(std::unique_ptr<QtPanelWindow>)> adoptPanel;
    /// The update service, showing its answers with the dialogs and opening
    /// links with the workspace; empty: updates come from the package manager.
    std::function<std::unique_ptr<Updater>(Dialogs&, Workspace&)> makeUpdater;
    /// Links and the automation settings pane; empty: QDesktopServices, no pane.
    std::function<std::unique_ptr<Workspace>()> makeWorkspace;
    /// The shaper of each new panel's window; empty: nothing is shaped.
    std::function<std::unique_ptr<WindowShaper>()> makeWindowShaper;
    /// The system log; empty: standard error, with a time stamp.
    std::function<std::unique_ptr<SystemLog>()> makeSystemLog;
};

} // namespace caplumina
