#pragma once
// The clamp of the step commands.

#include <cmath>

namespace caplumina {

/// `v` raised to at least `lo`, then lowered to at most `hi`. A NaN (a stored
/// setting edited by hand can read as one) comes out as `lo`, so no command
/// leaves its value outside the range.
inline double clampStep(double v, double lo, double hi) {
    return std::fmin(std::fmax(v, lo), hi);
}

} // namespace caplumina
