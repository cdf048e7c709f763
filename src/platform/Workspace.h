#pragma once
// Opening links with the desktop's handler.

#include <string>

namespace caplumina {

class Workspace {
public:
    virtual ~Workspace() = default;
    /// Opens the link; false when it cannot be opened.
    virtual bool openURL(const std::string& url) = 0;
};

} // namespace caplumina
