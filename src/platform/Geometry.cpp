/*
 * Turns a rectangle into text, origin first, then size.
 */
#include "platform/Geometry.h"

#include <cstdio>

namespace caplumina {

namespace {
std::string num(double v) {
    char buf[40];
    // Seventeen significant digits let a finite double be read back exactly; 0.1 prints as
    // 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}
} // namespace

std::string formatRect(const Rect& r) {
    return "{{" + num(r.x) + ", " + num(r.y) + "}, {" + num(r.width) + ", " + num(r.height) + "}}";
}

} // namespace caplumina
