#pragma once
// Pieces of the wordmark that are pure geometry: the rule length, the diamond
// finial and the hairline texture, which restarts from a fixed seed on every
// draw so that every frame shows the same texture.

#include "platform/Canvas.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <vector>

namespace caplumina::wordmark {

/// Length of each rule beside a word of `glyphWidth` in a view `boundsWidth`
/// wide: 34 of gap and 12 of margin off each side's space, at most 130.
/// Rules are drawn only when it exceeds 24.
double ruleLength(double boundsWidth, double glyphWidth);
inline constexpr double kMinRuleLength = 24;

/// Draws the diamond finial centred at (cx, m) with its soft shadow.
void finial(Canvas& canvas, double cx, double m);

/// One stroke of the brushed texture.
struct Hairline {
    Point from, to;
    double white = 0; // 1 or 0
    double alpha = 0;
    double width = 0;
};

/// The sequence of random numbers in [0, 1] behind the texture.
class HairlineRandom {
public:
    double next();

private:
    std::uint64_t s_ = 0x9e3779b97f4a7c15ULL;
};

/// The diagonal hairlines across the glyph box `g`, left to right.
std::vector<Hairline> hairlines(const Rect& g);

} // namespace caplumina::wordmark
