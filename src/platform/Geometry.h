#pragma once
// Points, sizes and rectangles in points, origin at the bottom-left corner.

#include <string>

namespace caplumina {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    bool operator==(const Rect&) const = default;
};

/// The rectangle as "{{x, y}, {w, h}}", each number with up to 17 significant
/// digits, the way the diagnostic log line writes frames.
std::string formatRect(const Rect& r);

} // namespace caplumina
