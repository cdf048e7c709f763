#include "overlay/StripPlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace caplumina::strip_placement {

namespace {

constexpr double kDefaultHeight = 125;
constexpr Size kReachable{100, 40};

// The shared length of two intervals: 0..10 and 5..20 share 5. Intervals that are apart or only
// touch give 0, never a negative length.
double overlap(double a0, double a1, double b0, double b1) {
    return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

Size intersection(const Rect& a, const Rect& b) {
    return {overlap(a.minX(), a.maxX(), b.minX(), b.maxX()),
            overlap(a.minY(), a.maxY(), b.minY(), b.maxY())};
}

/// Distance between the rectangles' closest points (0 when they meet).
double gap(const Rect& a, const Rect& b) {
    const double dx = std::max({0.0, b.minX() - a.maxX(), a.minX() - b.maxX()});
    const double dy = std::max({0.0, b.minY() - a.maxY(), a.minY() - b.maxY()});
    return std::hypot(dx, dy);
}

// A range with hi below lo arises when the frame is larger than the screen, and std::clamp is
// undefined for it. The low edge then wins, so the frame starts at the screen's left or bottom.
double clampInto(double v, double lo, double hi) {
    return hi < lo ? lo : std::clamp(v, lo, hi);
}

} // namespace

// A 1920 × 1080 screen gives a width of 816, x = (1920 - 816) / 2 = 552 and y = 108.
Rect defaultFrame(const std::optional<Rect>& mainScreen) {
    const double screenW = mainScreen ? mainScreen->width : 1440;
    const double y = mainScreen ? mainScreen->height * 0.1 : 90;
    const double w = std::round(screenW * 0.425); // halves away from zero
    return {(screenW - w) / 2, y, w, kDefaultHeight};
}

std::optional<Rect> screenOf(const Rect& frame, const std::vector<Rect>& screens) {
    std::optional<Rect> best;
    double bestArea = 0;
    for (const Rect& s : screens) {
        const Size i = intersection(frame, s);
        const double area = i.width * i.height;
        // Strictly greater, so the earlier screen wins a tie and a screen that only touches the
        // frame is not chosen.
        if (area > bestArea) {
            bestArea = area;
            best = s;
        }
    }
    return best;
}

std::optional<double> growthLimit(const Rect& frame, const std::vector<Rect>& screens) {
    const auto s = screenOf(frame, screens);
    if (!s)
        return std::nullopt;
    // With the screen's top at 875 and the frame at y 90 the limit is 785. It can be less than the
    // frame's present height when the frame sticks out above the screen.
    return s->maxY() - frame.y;
}

bool isReachable(const Rect& frame, const std::vector<Rect>& screens) {
    const double needW = std::min(kReachable.width, frame.width);
    const double needH = std::min(kReachable.height, frame.height);
    return std::any_of(screens.begin(), screens.end(), [&](const Rect& s) {
        // Both measures must be met on one screen; parts on two screens are not added up.
        const Size i = intersection(frame, s);
        return i.width >= needW && i.height >= needH;
    });
}

namespace {

/// The nearest screen; of screens it touches alike, the one it shares most with.
const Rect& nearestScreen(const Rect& frame, const std::vector<Rect>& screens) {
    const Rect* nearest = &screens.front();
    double nearestGap = std::numeric_limits<double>::infinity();
    double nearestShared = 0;
    for (const Rect& s : screens) {
        const double g = gap(frame, s);
        const Size i = intersection(frame, s);
        const double shared = i.width * i.height;
        if (g < nearestGap || (g == nearestGap && shared > nearestShared)) {
            nearestGap = g;
            nearestShared = shared;
            nearest = &s;
        }
    }
    return *nearest;
}

/// `frame` moved into `s` as little as it takes, its size cut to the screen.
Rect movedInto(const Rect& frame, const Rect& s, const Size& minSize) {
    const double w = std::max(std::min(frame.width, s.width), minSize.width);
    const double h = std::max(std::min(frame.height, s.height), minSize.height);
    return {clampInto(frame.x, s.minX(), s.maxX() - w), clampInto(frame.y, s.minY(), s.maxY() - h),
            w, h};
}

/// One axis of `frame` cut to [lo, hi], keeping at least `min` (moved in when cut below it).
std::pair<double, double> cutInto(double start, double length, double lo, double hi, double min) {
    double a = std::max(start, lo);
    double b = std::min(start + length, hi);
    if (b - a < min) {
        // Keep the edge that stayed put: the one the user did not drag.
        if (start >= lo)
            b = a + min;
        else
            a = b - min;
        if (a < lo) {
            b += lo - a;
            a = lo;
        }
        if (b > hi) {
            a = std::max(lo, a - (b - hi));
            b = hi;
        }
    }
    return {a, b - a};
}

bool liesInside(const Rect& frame, const std::vector<Rect>& screens) {
    double covered = 0;
    for (const Rect& s : screens) {
        const Size i = intersection(frame, s);
        covered += i.width * i.height;
    }
    // Screens do not overlap; a hair of rounding is not a part outside.
    return covered >= frame.width * frame.height - 0.5;
}

} // namespace

Rect keptOnScreen(const Rect& frame, const std::vector<Rect>& screens, const Size& minSize) {
    if (screens.empty() || isReachable(frame, screens))
        return frame;
    return movedInto(frame, nearestScreen(frame, screens), minSize);
}

Rect keptInside(const Rect& frame, const std::vector<Rect>& screens, const Size& minSize, Fit fit) {
    if (screens.empty() || liesInside(frame, screens))
        return frame;
    const std::optional<Rect> most = screenOf(frame, screens);
    const Rect& s = most ? *most : nearestScreen(frame, screens);
    if (fit == Fit::Move || !most) {
        const Rect both = movedInto(frame, s, minSize);
        // Moved along one axis only, if that is enough: a strip dragged
        // above two screens side by side keeps its place across them.
        for (const Rect& one : {Rect{frame.x, both.y, frame.width, frame.height},
                                Rect{both.x, frame.y, frame.width, frame.height}})
            if (liesInside(one, screens))
                return one;
        return both;
    }
    const auto [x, w] = cutInto(frame.x, frame.width, s.minX(), s.maxX(), minSize.width);
    const auto [y, h] = cutInto(frame.y, frame.height, s.minY(), s.maxY(), minSize.height);
    return {x, y, w, h};
}

} // namespace caplumina::strip_placement
