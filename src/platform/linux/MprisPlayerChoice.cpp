/*
 * Decides which player on the bus is followed, purely from strings and the given list; nothing
 * here asks the bus. A setting is reduced to an identity, each bus name to the identity it
 * carries, and choosePlayer() keeps the players whose two identities match and ranks them. No
 * choice is remembered between calls, so the caller hands the last one back as `previous`.
 */
#include "platform/linux/MprisPlayerChoice.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace caplumina::mpris {

namespace {

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values, which bytes above 0x7f have where
               // char is signed; hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

} // namespace

std::string identityFromSetting(const std::string& setting) {
    std::string id = trimmed(setting);
    const std::string prefix = BusPrefix;
    // Searching backwards from position 0 can match only at the start. The prefix alone leaves an
    // empty string and so ends up as AnyPlayer.
    if (id.rfind(prefix, 0) == 0)
        id.erase(0, prefix.size());
    return id.empty() ? std::string(AnyPlayer) : id;
}

void handIdentityToHelper(const std::string& identity) {
    setenv(PlayerEnvironmentVariable, identity.c_str(), 1);
}

std::optional<std::string> identityOfBusName(const std::string& busName) {
    const std::string prefix = BusPrefix;
    if (busName.size() <= prefix.size() || busName.rfind(prefix, 0) != 0)
        return std::nullopt;
    const std::string rest = busName.substr(prefix.size());
    // "vlc.instance4711" has its first dot at 3 and gives "vlc"; without a dot, find() returns
    // npos and the whole rest is kept.
    return rest.substr(0, rest.find('.'));
}

bool positionIsShownFrame(const std::string& busName) {
    const auto own = identityOfBusName(busName);
    return own && equalsIgnoringCase(*own, "mpv");
}

bool busNameMatches(const std::string& busName, const std::string& identity) {
    const auto own = identityOfBusName(busName);
    if (!own)
        return false;
    if (identity == AnyPlayer)
        return true;
    // A setting may also name one instance in full ("vlc.instance4711").
    const std::string rest = busName.substr(std::string(BusPrefix).size());
    return equalsIgnoringCase(*own, identity) || equalsIgnoringCase(rest, identity);
}

std::optional<std::string> choosePlayer(const std::vector<PlayerOnBus>& players,
                                        const std::string& identity,
                                        const std::optional<std::string>& previous) {
    std::vector<PlayerOnBus> named;
    for (const auto& p : players)
        if (busNameMatches(p.busName, identity))
            named.push_back(p);
    // Sorting makes the result independent of the order in which the players were listed.
    std::sort(named.begin(), named.end(),
              [](const PlayerOnBus& a, const PlayerOnBus& b) { return a.busName < b.busName; });

    const auto prev = std::find_if(named.begin(), named.end(), [&](const PlayerOnBus& p) {
        return previous && p.busName == *previous;
    });
    if (prev != named.end() && prev->playing)
        return prev->busName;
    const auto firstPlaying =
        std::find_if(named.begin(), named.end(), [](const PlayerOnBus& p) { return p.playing; });
    if (firstPlaying != named.end())
        return firstPlaying->busName;
    // Reached only when no named player is playing, so pausing the followed player does not move
    // the choice to another paused one.
    if (prev != named.end())
        return prev->busName;
    // A user who paused to line up the subtitles still sees them: a named
    // identity takes its first player, any player the only one there is.
    // Of several paused players nobody can tell which one the user watches.
    if (!named.empty() && (identity != AnyPlayer || named.size() == 1))
        return named.front().busName;
    return std::nullopt;
}

} // namespace caplumina::mpris
