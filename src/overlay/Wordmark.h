#pragma once
// Pieces of the wordmark: its placement, the rule length, the diamond finial,
// the hairline texture (which restarts from a fixed seed on every draw so that
// every frame shows the same texture) and the passes it is drawn in. Only the
// sheen changes from frame to frame, so the view can keep the other passes as
// pictures and add the sheen to them.

#include "platform/AttributedText.h"
#include "platform/Canvas.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <optional>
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

/// Where the word goes in the view: the line's glyph box `glyphs` (relative to
/// its origin), the text position that centres it and the centred box.
struct Placement {
    Rect glyphs;
    Point text;
    Rect box;
    bool operator==(const Placement&) const = default;
};

/// The placement of `title` centred in `bounds`; none when nothing is inked.
std::optional<Placement> place(Canvas& canvas, const AttributedText& title, const Rect& bounds);

/// The share of the cycle the sheen sweeps across the word, from its start.
inline constexpr double kSheenShare = 0.45;
/// Whether the sheen shows at `phase`: during the first kSheenShare of the cycle.
bool sheenAt(double phase);

/// Rules and finials, the outline pass and the base pass: all that lies under the face.
void drawBack(Canvas& canvas, const AttributedText& title, const Placement& at, const Rect& bounds);
/// Confines what follows to the glyph shapes, until the caller restores the
/// state it saved before.
void clipToGlyphs(Canvas& canvas, const AttributedText& title, const Placement& at);
/// The face inside the glyph clip: dark box, bright upper and dim lower copies, hairlines.
void drawFace(Canvas& canvas, const AttributedText& title, const Placement& at);
/// Where the sheen can touch pixels at `phase` (a margin included for
/// antialiasing); empty when it does not show.
Rect sheenArea(const Placement& at, double phase);
/// What a sheen frame changes going from phase `before` to `after`: both
/// bands' areas and what lies between; empty when neither touches the word.
Rect sheenChange(const Placement& at, double before, double after);
/// The sheen's band at `phase`, added to what the glyph clip holds; nothing
/// outside the sheen's part of the cycle.
void drawSheen(Canvas& canvas, const Placement& at, double phase);

} // namespace caplumina::wordmark
