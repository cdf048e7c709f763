/*
 * Answers the consent question by choosing a player within two seconds; a bus failure, a timeout
 * and an absent player all give ProcessNotFound.
 */
#include "platform/linux/LinuxAutomationConsent.h"

#include "platform/linux/MprisBus.h"

namespace caplumina {

std::optional<int> LinuxAutomationConsent::determinePermission(const std::string& identity,
                                                               bool askUser) {
    const mpris::Choice choice = bus_.choose(identity, 2000);
    if (choice.outcome == mpris::Outcome::Ok && choice.busName)
        return consent::Granted;
    return consent::ProcessNotFound;
}

} // namespace caplumina
