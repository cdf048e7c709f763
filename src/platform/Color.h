#pragma once
// Colours as components from 0 to 1 with an alpha.

namespace caplumina {

struct Color {
    double r = 0, g = 0, b = 0, a = 1;

    /// A calibrated or generic grey: white level w at alpha a.
    static constexpr Color white(double w, double alpha) { return {w, w, w, alpha}; }
    static constexpr Color rgb(double r, double g, double b, double alpha = 1) {
        return {r, g, b, alpha};
    }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    bool operator==(const Color&) const = default;
};

} // namespace caplumina
