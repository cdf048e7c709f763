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
    // A cue that does not fit even at the usual smallest size goes below it
    // rather than lose its top lines to the strip's edge unseen: set small,
    // it still shows that there is that much text, and all of it.
    const long fits = [&] {
        const double floor = cue_layout::kMinFontSize;
        return fontSize > floor && stripHeightFor(measure(floor).height) <= room
                   ? static_cast<long>(floor)
                   : 1L;
    }();
    long lo = fits;
    long hi = static_cast<long>(std::ceil(fontSize)) - 1;
    if (hi < lo)
        return {fontSize, room, full}; // a one-point cue too tall: the strip's top cuts it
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
