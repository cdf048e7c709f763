#pragma once
// Where the strip may be: its first frame, the screen it is on, how far it may
// grow upward, and keeping a frame on some screen when displays come and go.
// Frames in points, origin bottom-left, y up; screens are their visible areas
// (without the desktop's panels and docks).

#include "platform/Geometry.h"

#include <optional>
#include <vector>

namespace caplumina::strip_placement {

/// The strip's first frame: 42.5 % of the main screen's width (whole points,
/// halves away from zero), centred, 10 % of its height above its bottom and
/// 125 points tall. Only the screen's size counts; without one, 1440 wide at y 90.
Rect defaultFrame(const std::optional<Rect>& mainScreen);

/// The screen that holds the largest part of `frame`; none when it meets none.
std::optional<Rect> screenOf(const Rect& frame, const std::vector<Rect>& screens);

/// The tallest `frame` may grow upward, its bottom edge staying: up to the top
/// of its screen. None when it is on no screen.
std::optional<double> growthLimit(const Rect& frame, const std::vector<Rect>& screens);

/// Whether `frame` shows enough of itself on some screen to be seen and
/// grabbed: at least 100 × 40 points of it (or all of it, when smaller).
bool isReachable(const Rect& frame, const std::vector<Rect>& screens);

/// `frame` itself when reachable (or when there are no screens); otherwise
/// moved onto the nearest screen as little as it takes, its size kept where
/// it fits and else cut to the screen, never below `minSize`.
Rect keptOnScreen(const Rect& frame, const std::vector<Rect>& screens, const Size& minSize);

/// How a frame the user is moving or resizing is brought back inside.
enum class Fit {
    Move, // moved, its size kept (cut only where it is larger than the screen)
    Cut,  // the part beyond the screen's edges cut off, never below the minimum size
};

/// `frame` itself while it lies wholly inside the screens' visible areas
/// (across screens side by side too), or when there are no screens;
/// otherwise brought inside the screen that holds most of it (the nearest,
/// when it meets none), by `fit`. The strip never hides beyond an edge.
Rect keptInside(const Rect& frame, const std::vector<Rect>& screens, const Size& minSize, Fit fit);

} // namespace caplumina::strip_placement
