// Choosing a file by dialog or drop, not built yet.
#include "core/Controller.h"

namespace caplumina {
void Controller::openFileDialog() {}
void Controller::chooseSubtitle(const std::string&) {}
} // namespace caplumina
