#pragma once
// The X11 window shaper (SHAPE extension input and bounding shapes, and the
// compositing manager's selection).

#include "platform/qt/WindowShaper.h"

namespace caplumina {

/// The X11 shaper where Qt runs on X11; elsewhere (offscreen, Wayland) one
/// that shapes nothing.
std::unique_ptr<WindowShaper> makeX11WindowShaper();

} // namespace caplumina
