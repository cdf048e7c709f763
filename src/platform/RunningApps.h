#pragma once
// Which applications run, by their identity (a bundle identifier on macOS).

#include <string>
#include <vector>

namespace caplumina {

class RunningApps {
public:
    virtual ~RunningApps() = default;
    /// Process identifiers of the running applications with this identity.
    virtual std::vector<int> processIdentifiers(const std::string& identity) const = 0;
};

} // namespace caplumina
