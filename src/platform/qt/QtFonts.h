#pragma once
// Fonts from Qt's font database (fontconfig on Linux).

#include "platform/Fonts.h"

namespace caplumina {

class QtFonts final : public Fonts {
public:
    /// Finds a family by name ("Noto Sans CJK SC") or one face by its
    /// PostScript-style name ("DejaVuSans-CondensedBold": family without
    /// spaces, a hyphen, the style without spaces).
    std::optional<Font> fontNamed(const std::string& name, double pointSize) const override;
    Font systemFont(double pointSize, FontWeight weight) const override;
};

} // namespace caplumina
