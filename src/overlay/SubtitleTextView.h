#pragma once
// Draws the subtitle layers back to front, or the wordmark in brand mode.
// The wordmark changes between frames only while its sheen sweeps, so the view
// keeps the rest of it as pictures and asks for a redraw only when a frame differs.
// A cue's layers are kept as one picture too while they and the bounds stay.

#include "overlay/Wordmark.h"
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
    /// else every layer in order as a block wrapped at the bounds' width. On a
    /// canvas that keeps pictures the wordmark comes from pictures made for the
    /// same bounds, title and surface, with only the sheen drawn anew (a
    /// repaint of the sheen's band once per phase, then from its picture), and
    /// the layers from the picture of the same layers, bounds and surface.
    void draw(Canvas& canvas, const Rect& bounds) const;
    /// The whole wordmark from scratch: rules and finials, outline, base and
    /// face passes, sheen.
    void drawBrand(Canvas& canvas, const AttributedText& title, const Rect& bounds) const;

    /// Moves the wordmark's animation to `phase` and asks for a redraw if the
    /// frame changes: while the sheen is away, one frame is the same as the next.
    void setBrandPhase(double phase);

    std::vector<AttributedText> layers; // drawn in order, first at the back
    bool brandMode = false;             // draw layers[0] as the wordmark
    double brandPhase = 0;              // 0 <= phase < 1 in the wordmark's cycle

private:
    /// The wordmark without its sheen, for one bounds and title: what lies
    /// under the face, the face before the glyph clip cuts it, and the two
    /// composited (the frame while the sheen is away). And the sheen's frames
    /// as repainted: the tick takes them on a grid, so each cycle repeats them.
    struct BrandPictures {
        struct SheenFrame {
            double phase = 0;
            std::shared_ptr<const CanvasPicture> picture; // of the part repainted
        };
        Rect bounds;
        AttributedText title;
        wordmark::Placement at;
        std::shared_ptr<const CanvasPicture> back, face, still;
        std::vector<SheenFrame> sheenFrames;

        /// The kept frame of `phase`, made empty to be filled if there is none.
        std::shared_ptr<const CanvasPicture>& sheenFrame(double phase);
    };

    /// A cue's layers as drawn once, for one bounds.
    struct TextPicture {
        Rect bounds;
        std::vector<AttributedText> layers;
        std::shared_ptr<const CanvasPicture> picture;
    };

    void drawLayersReusing(Canvas& canvas, const Rect& bounds) const;
    void drawBrandReusing(Canvas& canvas, const AttributedText& title, const Rect& bounds) const;
    /// Makes the pictures on `canvas`; false when it cannot keep pictures.
    bool recordBrand(Canvas& canvas, const AttributedText& title, const Rect& bounds,
                     const wordmark::Placement& at) const;

    std::unique_ptr<View> view_;
    mutable BrandPictures brandPictures_; // a cache of drawn output, refreshed by draw
    mutable TextPicture textPicture_;     // the same for a cue
};

} // namespace caplumina
