#include "platform/linux/LinuxPlayerDirectory.h"

#include "platform/linux/MprisBus.h"

namespace caplumina {

std::vector<std::string> LinuxPlayerDirectory::players() {
    std::vector<std::string> identities;
    if (const auto names = bus_.playerBusNames(kListTimeoutMs))
        for (const std::string& n : *names)
            if (const auto id = mpris::identityOfBusName(n))
                identities.push_back(*id);
    return identities;
}

std::string LinuxPlayerDirectory::playerInUse() const {
    return identity_ == mpris::AnyPlayer ? std::string() : identity_;
}

std::optional<std::string> LinuxPlayerDirectory::followedPlayer() const {
    return bus_.lastChoice();
}

} // namespace caplumina
