#include "app/PlaybackSource.h"

namespace caplumina {

QtNativeHooks nativeHooks() {
    // Qt's own ways serve every Linux desktop.
    return {};
}

} // namespace caplumina
