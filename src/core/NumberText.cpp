#include "core/NumberText.h"

#include "core/CLocaleScope.h"

#include <cmath>
#include <cstdio>

namespace caplumina {

std::string fixedText(double value, int decimals) {
    // printf, not std::to_chars: the libc++ of older systems lacks the
    // floating-point overloads (or has them only in newer system libraries).
    const CLocaleScope cLocale;
    const int n = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    if (n < 0 || !cLocale.active())
        return {};
    std::string text(static_cast<std::size_t>(n), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.*f", decimals, value);
    return text;
}

std::string signedFixedText(double value, int decimals) {
    std::string s = fixedText(value, decimals);
    if (!std::signbit(value))
        s.insert(s.begin(), '+');
    return s;
}

} // namespace caplumina
