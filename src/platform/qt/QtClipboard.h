#pragma once
// The clipboard through QGuiApplication::clipboard().

#include "platform/Clipboard.h"

namespace caplumina {

class QtClipboard final : public Clipboard {
public:
    void setText(const std::string& text) override;
};

} // namespace caplumina
