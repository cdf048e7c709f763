// Each line below must be reported by scripts/check-portable.py.
#if defined(Q_OS_MACOS)
#endif
#include <QDBusConnection>
#import <AppKit/AppKit.h>
#include "platform/mac/MacPanelWindow.h"
