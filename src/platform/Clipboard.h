#pragma once
// The system clipboard, for copying subtitle lines to dictionary and
// flash-card tools.

#include <string>

namespace caplumina {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    /// Puts `text` (UTF-8) on the clipboard as plain text. Main thread.
    virtual void setText(const std::string& text) = 0;
};

} // namespace caplumina
