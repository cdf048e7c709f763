#include "overlay/CueFit.h"

#include <algorithm>
#include <cmath>

namespace caplumina {

namespace cue_layout {

double labelHeight(double textHeight) {
    return std::ceil(textHeight) + kLabelPadding;
}

double stripHeightFor(double textHeight) {
    const double label = labelHeight(textHeight);
    const double bandTop = kLabelBottom - kBandBelow + label + kBandBelow + kBandAbove;
    return std::max(kLabelBottom + label, bandTop) + kTopClearance;
}

} // namespace cue_layout

CueFit fitCue(const std::function<Size(double)>& measure, double fontSize, double userHeight,
              std::optional<double> maxHeight) {
    using cue_layout::stripHeightFor;
    const Size full = measure(fontSize);
    const double need = stripHeightFor(full.height);
    if (need <= userHeight)
        return {fontSize, userHeight, full};
    const double room = maxHeight ? std::max(*maxHeight, userHeight) : need;
    if (need <= room)
        return {fontSize, need, full};

    // Fonts come in whole points on screen, so the search runs over those:
    // the largest size below the user's whose block fits the room. Fewer lines
    // wrap at smaller sizes, so the height never grows as the size shrinks.
    long lo = static_cast<long>(cue_layout::kMinFontSize);
    long hi = static_cast<long>(std::ceil(fontSize)) - 1;
    if (hi < lo)
        return {fontSize, room, full}; // already the smallest: the strip's top cuts it
    CueFit best{static_cast<double>(lo), room, measure(static_cast<double>(lo))};
    while (lo <= hi) {
        const long mid = lo + (hi - lo) / 2;
        const Size s = measure(static_cast<double>(mid));
        if (stripHeightFor(s.height) <= room) {
            best = {static_cast<double>(mid), std::max(stripHeightFor(s.height), userHeight), s};
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return best;
}

} // namespace caplumina
