#include "platform/linux/MprisRunningApps.h"

#include "platform/linux/MprisBus.h"

namespace caplumina {

namespace {
constexpr int TimeoutMs = 1000; // asked on the main thread: keep it short
}

std::vector<int> MprisRunningApps::processIdentifiers(const std::string& identity) const {
    const mpris::Choice choice = bus_.choose(identity, TimeoutMs);
    if (choice.outcome != mpris::Outcome::Ok || !choice.busName)
        return {};
    if (auto pid = bus_.processIdentifier(*choice.busName, TimeoutMs))
        return {*pid};
    return {};
}

} // namespace caplumina
