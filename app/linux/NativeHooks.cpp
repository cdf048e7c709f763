#include "app/PlaybackSource.h"
#include "platform/linux/X11WindowShaper.h"

namespace caplumina {

QtNativeHooks nativeHooks() {
    // Qt's own ways serve every Linux desktop; X11 adds the panel's shapes.
    QtNativeHooks hooks;
    hooks.makeWindowShaper = makeX11WindowShaper;
    return hooks;
}

} // namespace caplumina
