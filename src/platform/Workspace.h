#pragma once
// Opening links with the desktop's handler.

#include <optional>
#include <string>

namespace caplumina {

class Workspace {
public:
    virtual ~Workspace() = default;
    /// Opens the link; false when it cannot be opened.
    virtual bool openURL(const std::string& url) = 0;
    /// The link to the system settings' pane where the user allows this
    /// program to automate other applications; none where the system has no
    /// such pane.
    virtual std::optional<std::string> automationSettingsURL() const = 0;
};

} // namespace caplumina
