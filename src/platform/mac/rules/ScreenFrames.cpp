/*
 * Passes screen readings between threads as whole copies under one mutex, so no reader mixes two
 * readings.
 */
#include "platform/mac/rules/ScreenFrames.h"

#include <utility>

namespace caplumina::mac {

void ScreenFramesCopy::update(ScreenFrames frames) {
    std::lock_guard lock(mutex_);
    frames_ = std::move(frames);
}

ScreenFrames ScreenFramesCopy::read() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

} // namespace caplumina::mac
