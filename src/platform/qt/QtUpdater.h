#pragma once
// The application-update service for the Qt program. Where a package
// manager installs the program (Linux distributions) the check says so and
// shows the installed version.

#include "platform/Updater.h"

#include <memory>

namespace caplumina {

class Dialogs;

/// The updater for this platform, already started; its answers are shown with `dialogs`.
std::unique_ptr<Updater> makeQtUpdater(Dialogs& dialogs);

} // namespace caplumina
