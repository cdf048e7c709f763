#pragma once
// Which applications run, by their identity (a bundle identifier on macOS).

#include <optional>
#include <string>
#include <vector>

namespace caplumina {

class RunningApps {
public:
    virtual ~RunningApps() = default;
    /// Process identifiers of the running applications with this identity.
    virtual std::vector<int> processIdentifiers(const std::string& identity) const = 0;
    /// Whether the application with this identity says it is in full screen
    /// (an MPRIS player's Fullscreen), none where it says nothing of it.
    virtual std::optional<bool> saysFullscreen(const std::string& identity) const {
        return std::nullopt;
    }
};

} // namespace caplumina
