#pragma once
// Qt key events in the platform's terms.

#include "platform/KeyEvent.h"

class QKeyEvent;

namespace caplumina {

/// Turns a Qt key event into a KeyEvent:
/// - Escape and the arrow keys get the virtual key codes 53 and 123 to 126,
///   every other key keycode::Unknown;
/// - modifiers: Shift to modifier::Shift, Qt's Control to modifier::Command,
///   Alt to modifier::Option and Meta to modifier::Control. That is the
///   macOS layout as Qt reports it there (Qt's Control is the Command key),
///   and on Linux it puts the Ctrl key where shortcuts expect Command;
/// - the characters with only Shift applied, whatever else is held: derived
///   from the key code, because Qt's text() turns Ctrl+o into a control
///   character. Letters come lower case without Shift and upper case with it;
///   for other keys Qt already reports the symbol typed (Shift with "=" is
///   "+"). Keys that type nothing (Escape, arrows, function keys) give none.
KeyEvent keyEventFromQt(const QKeyEvent& event);

} // namespace caplumina
