#pragma once
// Window-manager hints Qt has no API for, sent on X11 only (a no-op elsewhere):
// above other windows, sticky on every desktop, off the taskbar and pager.

class QWidget;

namespace caplumina {

/// Call once the window is mapped; WMs read these as requests from then on.
void applyFloatingPanelHints(QWidget& window, bool skipTaskbar);

} // namespace caplumina
