// Choosing a subtitle file by hand: the open dialog and the manual choice that
// a dialog pick and a drop on the panel both end in.

#include "core/Controller.h"
#include "platform/Application.h"
#include "platform/FileChooser.h"
#include "subtitles/SRTParser.h"
#include "sync/SyncSource.h"

namespace caplumina {

void Controller::openFileDialog() {
    OpenPanelOptions options;
    options.canChooseFiles = true;
    options.canChooseDirectories = false;
    options.allowsMultipleSelection = false;
    options.allowedExtensions.assign(kSubtitleExtensions.begin(), kSubtitleExtensions.end());
    platform_.app.activateIgnoringOtherApps();
    // The tick keeps running while the dialog is up: its timer fires in modal loops.
    const auto chosen = platform_.fileChooser.runOpenPanel(options);
    if (chosen && !chosen->empty())
        chooseSubtitle(chosen->front());
}

void Controller::chooseSubtitle(const std::string& path) {
    autoPick = true;
    // The episode playing now is the one this file is for, so auto-pick waits
    // for the next track before searching the folder.
    lastTrack = sync->snapshot().track;
    loadSubtitle(path);
}

} // namespace caplumina
