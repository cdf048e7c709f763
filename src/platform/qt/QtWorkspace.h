#pragma once
// Links opened with the desktop's handler (QDesktopServices).

#include "platform/Workspace.h"

namespace caplumina {

class QtWorkspace final : public Workspace {
public:
    bool openURL(const std::string& url) override;
    /// None: desktops without a permission for one program to script another
    /// have no such pane (the macOS layer brings its own workspace).
    std::optional<std::string> automationSettingsURL() const override;
};

} // namespace caplumina
