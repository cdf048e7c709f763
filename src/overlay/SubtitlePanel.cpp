/*
 * Passes the window's key presses to the controller through a weak handler, so a press with no
 * controller left is reported as unhandled.
 */
#include "overlay/SubtitlePanel.h"

#include "core/Controller.h"

namespace caplumina {

SubtitlePanel::SubtitlePanel(std::unique_ptr<PanelWindow> window) : window_(std::move(window)) {
    window_->setKeyDownHandler([this](const KeyEvent& e) { return keyDown(e); });
}

bool SubtitlePanel::keyDown(const KeyEvent& event) {
    if (Controller* c = keyHandler.get())
        return c->handleKey(event);
    return false;
}

} // namespace caplumina
