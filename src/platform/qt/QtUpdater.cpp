#include "platform/qt/QtUpdater.h"

#include "ui/PackageManagedUpdater.h"
#include "ui/UiTexts.h"

#include <QCoreApplication>

namespace caplumina {

std::unique_ptr<Updater> makeQtUpdater(Dialogs& dialogs) {
    // Where a package manager installs the program it also updates it; an
    // OS layer with another way brings its own (QtNativeHooks::makeUpdater).
    return std::make_unique<PackageManagedUpdater>(
        dialogs, ui::kVersion, QCoreApplication::applicationFilePath().toStdString());
}

} // namespace caplumina
