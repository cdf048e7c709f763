// Building the floating panel, its views and their callbacks.

#include "core/Controller.h"
#include "overlay/PanelBackdropView.h"
#include "overlay/SubtitlePanel.h"
#include "overlay/SubtitleTextView.h"
#include "platform/Screens.h"
#include "platform/Views.h"

#include <cmath>

namespace caplumina {

namespace {
constexpr double kPanelHeight = 125;
constexpr long kPopUpMenuLevel = 101; // above ordinary floating windows
constexpr const char* kAutosaveName = "CapluminaPanel";
} // namespace

void Controller::buildPanel() {
    // Only the screen's size matters, not where it sits among the displays.
    double screenW = 1440;
    double y = 90;
    if (const auto screen = platform_.screens.mainScreenFrame()) {
        screenW = screen->width;
        y = screen->height * 0.1;
    }
    const double w = std::round(screenW * 0.425); // halves away from zero
    const double x = (screenW - w) / 2;
    winW = w;
    winH = kPanelHeight;

    panel = std::make_unique<SubtitlePanel>(platform_.windows.createPanel({x, y, w, kPanelHeight}));
    panel->keyHandler = weak();
    PanelWindow& window = panel->window();
    window.setLevel(kPopUpMenuLevel);
    window.setAlphaValue(alpha);
    window.setMinSize(SubtitlePanel::kMinSize);
    window.setFrameAutosaveName(kAutosaveName); // a frame saved earlier wins

    const Rect frame = window.frame();
    winW = frame.width;
    winH = frame.height;

    const WeakRef<Controller> self = weak();
    window.setDidResizeHandler([self] {
        Controller* c = self.get();
        if (!c)
            return;
        const Rect f = c->panel->window().frame();
        c->winW = f.width;
        c->winH = f.height;
        if (c->statusLabel)
            c->statusLabel->setFrame(SubtitlePanel::statusLineFrame(c->winW));
        c->curText.reset(); // the next render re-places text and band
    });

    backdrop = std::make_unique<PanelBackdropView>();
    backdrop->attach(window.addView(window.contentBounds(), backdrop->delegate()));
    View& bd = backdrop->view();
    bd.setAutoresizesWithParent(true);
    bd.setLayerStyle({Color::white(0.1, 0.22), Color::white(1, 0.45), 1.5, 14});
    bd.setAlphaValue(0);
    backdrop->onHover = [self](bool over) {
        if (Controller* c = self.get()) {
            c->hovering = over;
            c->updateFrameVisibility();
        }
    };
    backdrop->onFileDropped = [self](const std::string& path) {
        if (Controller* c = self.get())
            c->chooseSubtitle(path);
    };

    const auto keyChanged = [self] {
        if (Controller* c = self.get())
            c->updateFrameVisibility();
    };
    window.setDidBecomeKeyHandler(keyChanged);
    window.setDidResignKeyHandler(keyChanged);

    band = window.addView({0, 0, 10, 10}, {});
    band->setLayerStyle({Color::white(0, 0.78), Color::clear(), 0, 10});
    band->setHidden(true);

    label = std::make_unique<SubtitleTextView>();
    label->attach(window.addView({0, 30, winW, winH - 40}, label->delegate()));

    statusLabel = window.addLabel(SubtitlePanel::statusLineFrame(winW));
    statusLabel->setText("");
    statusLabel->setCentered(true);
    statusLabel->setFont(12, false);
    statusLabel->setTextColor(Color::rgb(0.81, 0.91, 1.0, 1));

    // Shown without activating the program: the player keeps the focus.
    window.orderFrontRegardless();
}

} // namespace caplumina
