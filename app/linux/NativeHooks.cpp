/*
 * Supplies the Linux side of the hooks declared in app/PlaybackSource.h, mostly by handing each
 * call to the platform layer.
 */
#include "app/PlaybackSource.h"
#include "platform/linux/DisplaySession.h"
#include "platform/linux/X11WindowShaper.h"
#include "platform/linux/XdgAutostart.h"

#include <QCoreApplication>

namespace caplumina {

QtNativeHooks nativeHooks() {
    // Qt's own ways serve every Linux desktop; X11 adds the panel's shapes.
    QtNativeHooks hooks;
    hooks.makeWindowShaper = makeX11WindowShaper;
    return hooks;
}

void prepareDisplaySession() {
    applyDisplaySession();
}

void endDisplaySessionSetup() {
    takeBackDisplayEnvironment();
}

std::unique_ptr<LoginItem> makeLoginItem() {
    // Qt knows the program's path only once the application object exists, so call this after it
    // is built.
    return std::make_unique<XdgAutostart>(XdgAutostart::configHomeFromEnvironment(),
                                          QCoreApplication::applicationFilePath().toStdString());
}

PlatformTexts sceneTexts() {
    return linuxTexts(std::nullopt);
}

} // namespace caplumina
