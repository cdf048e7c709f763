#pragma once
// Draws the subtitle layers back to front, or the wordmark in brand mode.

#include "platform/AttributedText.h"
#include "platform/Views.h"

#include <memory>
#include <vector>

namespace caplumina {

class Canvas;

class SubtitleTextView {
public:
    SubtitleTextView() = default;
    SubtitleTextView(const SubtitleTextView&) = delete;
    SubtitleTextView& operator=(const SubtitleTextView&) = delete;

    /// The platform view that shows this one; set once by buildPanel.
    void attach(std::unique_ptr<View> view) { view_ = std::move(view); }
    View& view() const { return *view_; }
    void setNeedsDisplay() {
        if (view_)
            view_->setNeedsDisplay();
    }
    /// Places the platform view; a view not attached yet has nothing to place.
    void setFrame(const Rect& frame) {
        if (view_)
            view_->setFrame(frame);
    }

    /// The platform view's callbacks: drawing only, so presses fall through to
    /// the panel and drag it like its background. This object must outlive the view.
    ViewDelegate delegate();

    /// Paints the whole bounds: the wordmark from layers[0] in brand mode,
    /// else every layer in order as a block wrapped at the bounds' width.
    void draw(Canvas& canvas, const Rect& bounds) const;
    /// The wordmark: rules and finials, outline, base and face passes, sheen.
    void drawBrand(Canvas& canvas, const AttributedText& title, const Rect& bounds) const;

    std::vector<AttributedText> layers; // drawn in order, first at the back
    bool brandMode = false;             // draw layers[0] as the wordmark
    double brandPhase = 0;              // 0 <= phase < 1 in the wordmark's cycle

private:
    std::unique_ptr<View> view_;
};

} // namespace caplumina
