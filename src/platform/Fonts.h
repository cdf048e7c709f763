#pragma once
// The fonts the system has.

#include "platform/AttributedText.h"

#include <optional>
#include <string>

namespace caplumina {

class Fonts {
public:
    virtual ~Fonts() = default;
    /// The font with this name (PostScript or family name) when installed.
    virtual std::optional<Font> fontNamed(const std::string& name, double pointSize) const = 0;
    /// The platform's user-interface font.
    virtual Font systemFont(double pointSize, FontWeight weight) const = 0;
};

} // namespace caplumina
