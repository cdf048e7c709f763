#pragma once
// Small line icons drawn in place of the platform symbol images the
// program names ("tv", "keyboard"...), for desktops that have no symbol
// font. Each is drawn in a square of the point size with a stroke that
// follows the weight.

#include "platform/AttributedText.h"

#include <QColor>
#include <QImage>
#include <optional>
#include <string>

namespace caplumina {

/// Whether a drawing exists for the symbol name.
bool hasDrawnSymbol(const std::string& name);
/// The symbol drawn at `scale` pixels per point in `color`; none for unknown names.
std::optional<QImage> drawnSymbol(const std::string& name, double pointSize, FontWeight weight,
                                  const QColor& color, double scale);

} // namespace caplumina
