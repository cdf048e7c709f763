#include "platform/qt/QtUpdater.h"

#include "ui/PackageManagedUpdater.h"
#include "ui/UiTexts.h"

namespace caplumina {

std::unique_ptr<Updater> makeQtUpdater(Dialogs& dialogs) {
    // On Linux the distribution's package manager installs and updates the
    // program. A native update framework for macOS belongs in platform/mac.
    return std::make_unique<PackageManagedUpdater>(dialogs, ui::kVersion);
}

} // namespace caplumina
