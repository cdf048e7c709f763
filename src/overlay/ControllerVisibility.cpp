// The hover frame, its hints, and sizing the panel from the keyboard.

#include "core/Controller.h"
#include "overlay/PanelBackdropView.h"
#include "overlay/SubtitlePanel.h"
#include "platform/Clock.h"
#include "platform/Views.h"

#include <algorithm>

namespace caplumina {

namespace {
constexpr double kFadeSeconds = 0.15;
constexpr const char* kKeyHint =
    "Shortcuts active \u2014 \u2190\u2192/,. offset \u00b7 t background "
    "\u00b7 \u00b1 font \u00b7 o open \u00b7 q quit";
constexpr const char* kNotKeyHint = "Drag anywhere to move \u00b7 click once to enable shortcuts";

void showHoverHint(Controller& c) {
    c.showHint(c.panel->window().isKeyWindow() ? kKeyHint : kNotKeyHint);
    c.hintIsHover = true;
}
} // namespace

void Controller::updateFrameVisibility() {
    backdrop->view().animateAlphaValue(hovering ? 1 : 0, kFadeSeconds);
    updateInputRegion();
    hoverHintWaiting = false;
    if (!hovering)
        return;
    // A command's or a load's message keeps its time; the hover hint follows it.
    if (platform().clock.uptime() <= hintUntil && !hintIsHover) {
        hoverHintWaiting = true;
        return;
    }
    showHoverHint(*this);
}

bool Controller::holdsStatusHint() {
    if (platform().clock.uptime() <= hintUntil)
        return true;
    if (!hoverHintWaiting)
        return false;
    hoverHintWaiting = false;
    if (!hovering)
        return false;
    showHoverHint(*this);
    return true;
}

void Controller::updateInputRegion() {
    PanelWindow& window = panel->window();
    if (hovering) {
        // Pointed at, the whole strip is the user's: drag, resize, hover frame, drop.
        window.setInputRegion(std::nullopt);
        return;
    }
    std::vector<Rect> parts = drawnParts;
    if (statusLabel) {
        statusPart = statusLabel->textBounds();
        if (statusPart.width > 0 && statusPart.height > 0)
            parts.push_back(statusPart);
    }
    window.setInputRegion(parts);
}

void Controller::resize(double dw, double dh) {
    const Rect f = panel->window().frame();
    const double w = std::max(f.width + dw, SubtitlePanel::kMinSize.width);
    const double h = std::max(f.height + dh, SubtitlePanel::kMinSize.height);
    placePanel({f.x, f.y, w, h}); // the bottom-left corner stays put
}

} // namespace caplumina
