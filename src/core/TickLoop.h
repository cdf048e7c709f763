#pragma once
// One tick of the controller: read the playback source, raise the permission
// alert on its rising edge, let auto-pick see the track, map the position to
// subtitle time, show the cue and keep the status line current.

#include "core/ShownCues.h"
#include "core/TickSchedule.h"
#include "subtitles/Cue.h"

#include <span>
#include <string>
#include <string_view>

namespace caplumina {

class Controller;

/// The operations of other subsystems that a tick calls. The program passes
/// the controller's own; tests pass recorders to see what a tick asked for.
class TickCalls {
public:
    virtual ~TickCalls() = default;
    virtual void presentPermissionAlert() = 0;
    virtual void maybeAutoPick(const std::string& track) = 0;
    /// Shows the cues on now, or the wordmark (in `shown.bottom`) when `brand`.
    virtual void render(const ShownCues& shown, bool brand) = 0;
};

/// The text the panel shows while no playback position is known.
inline constexpr const char* kWordmark = "Caplumina";

/// Runs one tick of `c`, reaching other subsystems only through `calls`, and
/// says what decides when the next one is due.
TickOutlook runTick(Controller& c, TickCalls& calls);

} // namespace caplumina
