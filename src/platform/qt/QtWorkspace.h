#pragma once
// Links opened with the desktop's handler (QDesktopServices).

#include "platform/Workspace.h"

namespace caplumina {

class QtWorkspace final : public Workspace {
public:
    bool openURL(const std::string& url) override;
    /// The Automation pane of System Settings on macOS. Linux desktops have
    /// no permission for one program to script another, so there is none.
    std::optional<std::string> automationSettingsURL() const override;
};

} // namespace caplumina
