// The hover frame, its hints, and sizing the panel from the keyboard.

#include "core/Controller.h"
#include "overlay/PanelBackdropView.h"
#include "overlay/SubtitlePanel.h"
#include "platform/Views.h"

#include <algorithm>

namespace caplumina {

namespace {
constexpr double kFadeSeconds = 0.15;
constexpr const char* kKeyHint =
    "Shortcuts active \u2014 \u2190\u2192/,. offset \u00b7 t background "
    "\u00b7 \u00b1 font \u00b7 o open \u00b7 q quit";
constexpr const char* kNotKeyHint = "Drag anywhere to move \u00b7 click once to enable shortcuts";
} // namespace

void Controller::updateFrameVisibility() {
    backdrop->view().animateAlphaValue(hovering ? 1 : 0, kFadeSeconds);
    if (hovering)
        showHint(panel->window().isKeyWindow() ? kKeyHint : kNotKeyHint);
}

void Controller::resize(double dw, double dh) {
    PanelWindow& window = panel->window();
    const Rect f = window.frame();
    const double w = std::max(f.width + dw, SubtitlePanel::kMinSize.width);
    const double h = std::max(f.height + dh, SubtitlePanel::kMinSize.height);
    winW = w;
    winH = h;
    window.setFrame({f.x, f.y, w, h}, true); // the bottom-left corner stays put
    statusLabel->setFrame(SubtitlePanel::statusLineFrame(winW));
    curText.reset();
}

} // namespace caplumina
