#pragma once
// Fonts from Qt's font database (fontconfig on Linux).

#include "core/StoppableThread.h"
#include "platform/Fonts.h"

namespace caplumina {

class QtFonts final : public Fonts {
public:
    /// Starts filling Qt's font database on a thread of its own: fontconfig's
    /// set-up and the list of every installed face take several milliseconds,
    /// which the interface thread's first text would otherwise spend (it
    /// waits only for what is left). Needs the QGuiApplication.
    QtFonts();

    /// Finds a family by name ("Noto Sans CJK SC") or one face by its
    /// PostScript-style name ("DejaVuSans-CondensedBold": family without
    /// spaces, a hyphen, the style without spaces).
    std::optional<Font> fontNamed(const std::string& name, double pointSize) const override;
    Font systemFont(double pointSize, FontWeight weight) const override;

private:
    StoppableThread fill_; // joined when the fonts go
};

} // namespace caplumina
