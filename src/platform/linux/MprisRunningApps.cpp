#include "platform/linux/MprisRunningApps.h"

#include "platform/linux/MprisBus.h"

namespace caplumina {

namespace {
// Asked by the full-screen test's thread every half second: a player that
// hangs must not hold up the next answers for long. The bus daemon itself
// answers at once.
constexpr int TimeoutMs = 300;
} // namespace

std::vector<int> MprisRunningApps::processIdentifiers(const std::string& identity) const {
    const mpris::Choice choice = bus_.choose(identity, TimeoutMs);
    if (choice.outcome != mpris::Outcome::Ok || !choice.busName)
        return {};
    if (auto pid = bus_.processIdentifier(*choice.busName, TimeoutMs))
        return {*pid};
    return {};
}

std::optional<bool> MprisRunningApps::saysFullscreen(const std::string& identity) const {
    const mpris::Choice choice = bus_.choose(identity, TimeoutMs);
    if (choice.outcome != mpris::Outcome::Ok || !choice.busName)
        return std::nullopt;
    return bus_.readFullscreen(*choice.busName, TimeoutMs);
}

} // namespace caplumina
