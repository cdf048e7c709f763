#pragma once
// The floating panel: a platform window plus the weak key handler that
// forwards key presses to the controller.

#include "core/WeakRef.h"
#include "platform/KeyEvent.h"
#include "platform/Views.h"

#include <memory>

namespace caplumina {

class Controller;

class SubtitlePanel {
public:
    explicit SubtitlePanel(std::unique_ptr<PanelWindow> window);

    /// The smallest the panel gets, by a drag of its edges or from the keyboard.
    static constexpr Size kMinSize{320, 90};
    /// The status line: one line along the bottom of a panel `width` wide.
    static constexpr Rect statusLineFrame(double width) { return {0, 4, width, 17}; }

    PanelWindow& window() const { return *window_; }

    /// Offers the key to the controller; false sends it on to the default handling.
    bool keyDown(const KeyEvent& event);

    WeakRef<Controller> keyHandler; // none until buildPanel sets it

private:
    std::unique_ptr<PanelWindow> window_;
};

} // namespace caplumina
