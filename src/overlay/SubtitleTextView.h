#pragma once
// Draws the subtitle layers back to front, or the wordmark in brand mode.

#include "platform/AttributedText.h"
#include "platform/Views.h"

#include <memory>
#include <vector>

namespace caplumina {

class SubtitleTextView {
public:
    SubtitleTextView() = default;

    /// The platform view that shows this one; set once by buildPanel.
    void attach(std::unique_ptr<View> view) { view_ = std::move(view); }
    View& view() const { return *view_; }
    void setNeedsDisplay() {
        if (view_)
            view_->setNeedsDisplay();
    }

    std::vector<AttributedText> layers; // drawn in order, first at the back
    bool brandMode = false;             // draw layers[0] as the wordmark
    double brandPhase = 0;              // 0 <= phase < 1 in the wordmark's cycle

private:
    std::unique_ptr<View> view_;
};

} // namespace caplumina
