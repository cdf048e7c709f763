#pragma once
// How a cue's text fits the strip. The text block sits 26 points above the
// strip's bottom edge and grows upward; a cue taller than the strip makes the
// strip grow upward for as long as it shows (its bottom edge stays), up to the
// top of its screen. Where even that is too little, the cue is set in a
// smaller font until it fits. The user's own frame never changes for it.

#include "platform/Geometry.h"

#include <functional>
#include <optional>

namespace caplumina {

namespace cue_layout {
constexpr double kLabelBottom = 26; // the text block's bottom edge above the strip's
constexpr double kLabelPadding = 6; // added to the measured height
constexpr double kSideMargin = 30;  // on each side of the block
constexpr double kBandBelow = 7;    // the band reaches this far below the block
constexpr double kBandAbove = 5;    // and this far above it
constexpr double kBandSide = 16;    // and this far beside the widest line
constexpr double kTopClearance = 4; // kept free above the band's top edge
constexpr double kMinFontSize = 8;  // the smallest a cue is set to make it fit, unless
                                    // only a smaller size shows it whole
// Between a bottom block and a top block: room for both bands and a little
// between them, so that they never touch.
constexpr double kBlockGap = kBandAbove + kBandBelow + 4;
// The same measured together: the second block's padding too.
constexpr double kStackGap = kLabelPadding + kBlockGap + 3;

/// The width text wraps at in a strip `stripWidth` wide.
constexpr double wrapWidth(double stripWidth) {
    return stripWidth - 2 * kSideMargin;
}
/// The text view's height for a block measured `textHeight` high.
double labelHeight(double textHeight);
/// The least strip height that shows a block measured `textHeight` high,
/// with its band, whole.
double stripHeightFor(double textHeight);
} // namespace cue_layout

/// How one cue is shown: the font size it is set in and how tall the strip is
/// while it shows.
struct CueFit {
    double fontSize = 0;    // the user's size, or smaller where the screen has no room
    double stripHeight = 0; // at least the user's height
    Size text;              // the block measured at `fontSize`
    bool operator==(const CueFit&) const = default;
};

/// Fits a cue. `measure(size)` is the cue's block at font size `size`, wrapped
/// at the strip's wrap width. `userHeight` is the strip's height as the user
/// set it; `maxHeight` the most it may grow to (from its bottom edge to the top
/// of its screen's visible area), none when no screen is known. A pure
/// function of its arguments: the same text, font and frame give the same fit.
CueFit fitCue(const std::function<Size(double fontSize)>& measure, double fontSize,
              double userHeight, std::optional<double> maxHeight);

} // namespace caplumina
