/*
 * Validates a window's raw numbers, judging owner and bounds separately so that a bad one leaves
 * the other intact.
 */
#include "platform/mac/rules/WindowRecords.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace caplumina::mac {

namespace {

std::optional<int> processIdentifier(std::optional<double> number) {
    if (!number || !std::isfinite(*number) || std::trunc(*number) != *number)
        return std::nullopt;
    // The range is tested before the cast, because converting a double that does not fit an int is
    // undefined: 2147483647 passes, 2147483648 gives none.
    if (*number < std::numeric_limits<std::int32_t>::min() ||
        *number > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<int>(*number);
}

std::optional<Rect> rectangle(const std::optional<std::map<std::string, double>>& members) {
    if (!members)
        return std::nullopt;
    double v[4];
    const char* names[4] = {"X", "Y", "Width", "Height"};
    for (int i = 0; i < 4; ++i) {
        const auto it = members->find(names[i]);
        if (it == members->end() || !std::isfinite(it->second))
            return std::nullopt;
        v[i] = it->second;
    }
    // A zero size passes, and X and Y may be negative, as for a window left of the main display.
    if (v[2] < 0 || v[3] < 0)
        return std::nullopt;
    return Rect{v[0], v[1], v[2], v[3]};
}

} // namespace

WindowInfo windowRecord(const RawWindow& raw) {
    return {processIdentifier(raw.ownerPID), rectangle(raw.bounds)};
}

} // namespace caplumina::mac
