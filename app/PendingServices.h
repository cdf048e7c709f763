#pragma once
// TEMPORARY: the services other parts of the program build (alerts, status
// bar, updater, workspace links, the fused playback source). Each has one
// function here so that wiring the real one in is a one-line change.

#include <memory>

namespace caplumina {

class Dialogs;
class StatusBar;
class Updater;
class Workspace;
class SyncSource;

std::unique_ptr<Dialogs> makePendingDialogs();
std::unique_ptr<StatusBar> makePendingStatusBar();
std::unique_ptr<Workspace> makePendingWorkspace();
std::unique_ptr<Updater> makePendingUpdater();
/// Stands in for the FusedSync over the TV poller and the now-playing reader.
std::unique_ptr<SyncSource> makePendingPlaybackSource();

} // namespace caplumina
