#pragma once
// Folders of the installed application.

#include <optional>
#include <string>

namespace caplumina {

class AppPaths {
public:
    virtual ~AppPaths() = default;
    /// Where the program's resources live (scripts, images).
    virtual std::optional<std::string> resourceFolder() const = 0;
    /// Where the program's private frameworks and helper libraries live.
    virtual std::optional<std::string> privateFrameworksFolder() const = 0;
};

} // namespace caplumina
