#pragma once
// One tick of the controller: read the playback source, raise the permission
// alert on its rising edge, let auto-pick see the track, map the position to
// subtitle time, show the cue and keep the status line current.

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
    /// Shows `text` (the wordmark when `brand`), styled by a cue's spans and
    /// placement, with `second`, the second track's cue text (empty when it has none).
    virtual void render(std::string_view text, bool brand, std::span<const StyleSpan> spans,
                        bool top, std::string_view second) = 0;
};

/// The text the panel shows while no playback position is known.
inline constexpr const char* kWordmark = "Caplumina";

/// Runs one tick of `c`, reaching other subsystems only through `calls`, and
/// says what decides when the next one is due.
TickOutlook runTick(Controller& c, TickCalls& calls);

} // namespace caplumina
