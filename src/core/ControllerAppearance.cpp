#include "core/Clamp.h"
#include "core/Controller.h"
#include "overlay/SubtitlePanel.h"
#include "platform/Defaults.h"
#include "platform/Views.h"

#include <climits>

namespace caplumina {

namespace {
constexpr double kMinAlpha = 0.2;
constexpr double kMaxAlpha = 1.0;
constexpr double kMinFont = 12;
constexpr double kMaxFont = 80;
} // namespace

void Controller::toggleBG() {
    // A hand-edited maximum would overflow the step; its successor is even, so it toggles to 0.
    bgMode = bgMode == LLONG_MAX ? 0 : (bgMode + 1) % 2;
    defaults.setInteger("BGMode", bgMode);
    curText.reset(); // the next render rebuilds with the new style
    showHint(bgMode != 0 ? "Background: black band" : "Background: transparent + outline");
}

void Controller::bumpAlpha(double step) {
    alpha = clampStep(alpha + step, kMinAlpha, kMaxAlpha);
    defaults.setDouble("PanelAlpha", alpha);
    panel->window().setAlphaValue(alpha);
    // Truncated, so 0.92 - 3 * 0.05 (just below 0.77 in binary) reads 76.
    showHint("Opacity " + std::to_string(static_cast<int>(alpha * 100)) + "%");
}

void Controller::bumpFont(double step) {
    fontSize = clampStep(fontSize + step, kMinFont, kMaxFont);
    defaults.setDouble("FontSize", fontSize);
    curText.reset();
    showHint("Font size " + std::to_string(static_cast<int>(fontSize)));
}

} // namespace caplumina
