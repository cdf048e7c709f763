#pragma once
// Helpers of the welcome window's text.

#include "platform/AttributedText.h"

#include <functional>

namespace caplumina {

/// `text` without the symbol attachments the platform cannot show, each
/// dropped together with the two spaces that follow it; titles and bodies stay.
AttributedText withoutMissingSymbols(const AttributedText& text,
                                     const std::function<bool(const TextAttachment&)>& available);

} // namespace caplumina
