// Operations of the subtitle-files issue that are not built yet.
#include "core/Controller.h"

namespace caplumina {
void Controller::loadSubtitle(const std::string&) {}
void Controller::saveCalibration() { lastShownT.reset(); }
void Controller::maybeAutoPick(const std::string&) {}
std::optional<std::string> Controller::findEpisodeSubtitle(long long) const { return std::nullopt; }
void Controller::applySubtitleFolder(const std::string&) {}
void Controller::menuAutoPick() {}
} // namespace caplumina
