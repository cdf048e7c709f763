#pragma once
// The screens as the main thread last read them, for the full-screen watch's
// thread: AppKit's screen list may be read on the main thread only, so the
// macOS layer reads it there (at start and on every change of the screens)
// and the watch reads this copy, whole, from any thread.

#include "platform/Geometry.h"

#include <mutex>
#include <optional>
#include <vector>

namespace caplumina::mac {

struct ScreenFrames {
    std::optional<Rect> main;  // the screen with the key window (or the menu bar)
    std::vector<Rect> frames;  // every screen, the main one first
    std::vector<Rect> visible; // the same without the menu bar and the Dock
    bool operator==(const ScreenFrames&) const = default;
};

class ScreenFramesCopy {
public:
    /// On the main thread: the screens just read.
    void update(ScreenFrames frames);
    /// On any thread: the last screens read, all from the same reading.
    ScreenFrames read() const;

private:
    mutable std::mutex mutex_;
    ScreenFrames frames_;
};

} // namespace caplumina::mac
