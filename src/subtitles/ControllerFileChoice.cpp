// Choosing a subtitle file by hand: the open dialog and the manual choice that
// a dialog pick, a drop on the panel and a later start's path all end in.

#include "core/Controller.h"
#include "overlay/SubtitlePanel.h"
#include "platform/Application.h"
#include "platform/Defaults.h"
#include "platform/FileChooser.h"
#include "platform/SystemLog.h"
#include "platform/Views.h"
#include "subtitles/PathRules.h"
#include "subtitles/SRTParser.h"
#include "sync/SyncSource.h"

namespace caplumina {

std::optional<std::string> Controller::runSubtitleOpenPanel(const std::string& title) {
    OpenPanelOptions options;
    options.title = title;
    // In the subtitle folder: where the first track is, else where auto-pick looks.
    options.directory = subPath ? path::deletingLastPathComponent(*subPath)
                                : defaults.stringForKey("SubtitleFolder").value_or("");
    options.canChooseFiles = true;
    options.canChooseDirectories = false;
    options.allowsMultipleSelection = false;
    options.allowedExtensions.assign(kSubtitleExtensions.begin(), kSubtitleExtensions.end());
    platform_.app.activateIgnoringOtherApps();
    // The tick keeps running while the dialog is up: its timer fires in modal loops.
    const auto chosen = platform_.fileChooser.runOpenPanel(options);
    if (!chosen || chosen->empty())
        return std::nullopt;
    return chosen->front();
}

void Controller::openFileDialog() {
    if (const auto path = runSubtitleOpenPanel("Open Subtitle"))
        chooseSubtitle(*path);
}

void Controller::chooseSubtitle(const std::string& path) {
    autoPick = true;
    // The episode playing now is the one this file is for, so auto-pick waits
    // for the next track before searching the folder.
    lastTrack = sync->snapshot().track;
    loadSubtitle(path);
}

void Controller::openFromAnotherStart(const std::optional<std::string>& path) {
    panel->window().orderFrontRegardless();
    if (path) {
        platform_.log.log("Caplumina: another start handed over " + *path);
        chooseSubtitle(*path);
        return;
    }
    platform_.log.log("Caplumina: another start asked for the strip");
    showHint("Caplumina is already running \u2014 right-click here for its menu");
}

} // namespace caplumina
