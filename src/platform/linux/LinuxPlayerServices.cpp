/*
 * Builds the Linux player services: the setting becomes the identity, which goes to the helper and
 * into the texts, and one bus is handed to every member that asks about players.
 */
#include "platform/linux/LinuxPlayerServices.h"

#include "platform/Defaults.h"

namespace caplumina {

namespace {
std::string identityFrom(const Defaults& defaults) {
    const std::string id =
        mpris::identityFromSetting(defaults.stringForKey(mpris::PlayerNameKey).value_or(""));
    mpris::handIdentityToHelper(id);
    return id;
}
} // namespace

std::optional<std::string> textsPlayerName(const std::string& identity) {
    if (identity == mpris::AnyPlayer)
        return std::nullopt;
    return identity;
}

// Members are built in declaration order; directory_ comes last because its constructor starts a
// thread that uses bus_ and identity_.
LinuxPlayerServices::LinuxPlayerServices(const Defaults& defaults)
    : identity_(identityFrom(defaults)), texts_(linuxTexts(textsPlayerName(identity_))),
      bus_([this](const std::string& why) {
          log_.log("Caplumina: cannot reach the media players: no session D-Bus (" + why +
                   "); trying again quietly");
      }),
      runner_(bus_, identity_), control_(bus_, identity_), apps_(bus_), consent_(bus_),
      windows_(display_), screens_(display_), directory_(bus_, identity_) {}

} // namespace caplumina
