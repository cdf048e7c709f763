#pragma once
// The application-update service.

namespace caplumina {

class Updater {
public:
    virtual ~Updater() = default;
    /// A check the user asked for; the updater shows its own answer.
    virtual void checkForUpdates() = 0;
};

} // namespace caplumina
