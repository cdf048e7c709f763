#pragma once
// The application object's macOS side (NSApplication): the accessory
// activation policy, activation in front of other applications, and the
// system's will-terminate notice. Qt keeps the timers and the event loop.

#include <functional>

namespace caplumina::mac {

/// Accessory policy: no Dock icon and no menu bar of its own.
void setAccessoryActivationPolicy();
/// Activates the application in front of the others, after a user's action
/// (-activate from macOS 14, -activateIgnoringOtherApps: before).
void activateIgnoringOtherApps();
/// Calls `handler` on the main thread when NSApplicationWillTerminateNotification
/// is posted. The observation lasts as long as the process.
void observeWillTerminate(std::function<void()> handler);

} // namespace caplumina::mac
