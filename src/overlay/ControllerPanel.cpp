// Building the floating panel, its views and their callbacks.

#include "core/Controller.h"
#include "overlay/PanelBackdropView.h"
#include "overlay/StripPlacement.h"
#include "overlay/SubtitlePanel.h"
#include "overlay/SubtitleTextView.h"
#include "platform/Screens.h"
#include "platform/Views.h"

namespace caplumina {

namespace {
constexpr long kPopUpMenuLevel = 101; // above ordinary floating windows
constexpr const char* kAutosaveName = "CapluminaPanel";
} // namespace

void Controller::buildPanel() {
    const Rect first = strip_placement::defaultFrame(platform_.screens.mainScreenFrame());
    winW = first.width;
    winH = first.height;

    panel = std::make_unique<SubtitlePanel>(platform_.windows.createPanel(first));
    panel->keyHandler = weak();
    PanelWindow& window = panel->window();
    window.setLevel(kPopUpMenuLevel);
    window.setAlphaValue(alpha);
    window.setMinSize(SubtitlePanel::kMinSize);
    window.setFrameAutosaveName(kAutosaveName); // a frame saved earlier wins

    const Rect frame = window.frame();
    winW = frame.width;
    winH = frame.height;
    keepPanelOnScreen(); // a frame saved on a screen that is gone

    const WeakRef<Controller> self = weak();
    window.setDidResizeHandler([self] {
        Controller* c = self.get();
        if (!c)
            return;
        c->keepPanelInside();
        const Rect f = c->panel->window().frame();
        c->winW = f.width;
        c->winH = f.height;
        if (c->statusLabel)
            c->statusLabel->setFrame(SubtitlePanel::statusLineFrame(c->winW));
        c->curText.reset(); // the next render re-places text and band
    });
    // Moved or with other screens, a tall cue has another room to grow into.
    window.setDidMoveHandler([self] {
        if (Controller* c = self.get()) {
            c->keepPanelInside();
            c->curText.reset();
        }
    });
    platform_.screens.setScreensChangedHandler([self] {
        if (Controller* c = self.get()) {
            c->keepPanelOnScreen();
            c->curText.reset();
        }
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
            c->studyHoverChanged();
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

    // The top block, shown while cues placed at the top share the strip with others.
    topBand = window.addView({0, 0, 10, 10}, {});
    topBand->setLayerStyle({Color::white(0, 0.78), Color::clear(), 0, 10});
    topBand->setHidden(true);
    topLabel = std::make_unique<SubtitleTextView>();
    topLabel->attach(window.addView({0, 30, winW, 10}, topLabel->delegate()));

    // Shown without activating the program: the player keeps the focus.
    window.orderFrontRegardless();
}

void Controller::keepPanelOnScreen() {
    const Rect f = panel->window().frame();
    const Rect kept = strip_placement::keptOnScreen(f, platform_.screens.visibleFrames(),
                                                    SubtitlePanel::kMinSize);
    if (kept != f)
        placePanel(kept);
}

void Controller::keepPanelInside() {
    if (placingPanel)
        return; // a frame of the program's own choosing
    PanelWindow& window = panel->window();
    const Rect f = window.frame();
    // A new size is the user at an edge: what passes the screen is cut off.
    // The same size is the strip being dragged: it stops at the edge.
    const bool resized = f.width != winW || f.height != winH;
    const Rect kept = strip_placement::keptInside(
        f, platform_.screens.visibleFrames(), SubtitlePanel::kMinSize,
        resized ? strip_placement::Fit::Cut : strip_placement::Fit::Move);
    if (kept == f)
        return;
    placePanel(kept);
}

void Controller::placePanel(const Rect& frame) {
    placingPanel = true;
    panel->window().setFrame(frame, true);
    placingPanel = false;
    winW = frame.width;
    winH = frame.height;
    if (statusLabel)
        statusLabel->setFrame(SubtitlePanel::statusLineFrame(winW));
    curText.reset();
}

void Controller::resetPanelFrame() {
    placePanel(strip_placement::defaultFrame(platform_.screens.mainScreenFrame()));
}

} // namespace caplumina
