#include "core/NumberText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace caplumina {

std::string fixedText(double value, int decimals) {
    // Large enough for the widest double (309 integer digits) with any precision used here.
    std::array<char, 400> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                                   std::chars_format::fixed, decimals);
    if (ec != std::errc{})
        return {};
    return std::string(buf.data(), end);
}

std::string signedFixedText(double value, int decimals) {
    std::string s = fixedText(value, decimals);
    if (!std::signbit(value))
        s.insert(s.begin(), '+');
    return s;
}

} // namespace caplumina
