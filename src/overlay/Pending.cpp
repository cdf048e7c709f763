// Operations of the overlay issue that are not built yet.
#include "core/Controller.h"
#include "platform/Views.h"
#include "overlay/PanelBackdropView.h"
#include "overlay/SubtitlePanel.h"
#include "overlay/SubtitleTextView.h"

namespace caplumina {
void Controller::buildPanel() {
    // This is the frame strip_placement::defaultFrame gives without a screen: 1440 * 0.425 = 612
    // wide, (1440 - 612) / 2 = 414 from the left.
    auto window = platform().windows.createPanel(Rect{414, 90, 612, 125});
    // The label is taken before the move below empties the local window pointer; afterwards the
    // window is reached through the panel.
    statusLabel = window->addLabel(Rect{0, 4, 612, 17});
    panel = std::make_unique<SubtitlePanel>(std::move(window));
    panel->keyHandler = weak();
    panel->window().orderFrontRegardless();
}
std::vector<AttributedText> Controller::attributedLayers(const std::string&, bool) const { return {}; }
void Controller::render(const std::string&, bool) {}
void Controller::updateFrameVisibility() {}
void Controller::resize(double, double) {}
} // namespace caplumina
