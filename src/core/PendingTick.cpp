// Operations of the tick, keys, timing and appearance issue that are not built yet.
#include "core/Controller.h"

namespace caplumina {
void Controller::tick() {}
bool Controller::handleKey(const KeyEvent&) { return false; }
void Controller::bumpOffset(double) {}
void Controller::bumpScale(double) {}
void Controller::cycleFPS() {}
void Controller::markPoint(int) {}
void Controller::toggleBG() {}
void Controller::bumpAlpha(double) {}
void Controller::bumpFont(double) {}
} // namespace caplumina
