#pragma once
// When the controller's next tick is due. The tick does not run at a fixed
// pace: it rests until the next moment its picture can change by time alone
// (a cue's start or end at the current rate, the status line's next second,
// the wordmark's sheen frames and its next sweep, a status hint running out),
// and the playback source wakes it at once when what it knows changes. A
// rest never lasts longer than kLongestRest, as a net for anything neither
// foresees (a player that stops answering, a panel coming back on screen).

#include <optional>

namespace caplumina {

inline constexpr double kFrameInterval = 0.05; // a sheen frame, a frame of the listening
inline constexpr double kLongestRest = 0.5;    // seconds between ticks at most
inline constexpr double kWordmarkCycle = 5.0;  // seconds from one sheen sweep to the next

/// The wordmark's animation phase at uptime `now`, in [0, 1): the start of the
/// frame `now` falls in, on a grid of kFrameInterval from each cycle's start
/// (as a repeating timer's frames), so that every cycle shows the same frames.
double brandPhaseAt(double now);

/// What a tick saw at uptime `now` that decides when the next one is due.
struct TickOutlook {
    double now = 0;
    double hintUntil = 0;                  // a status hint holds the line until then
    bool everyFrame = false;               // a part of the tick runs at every frame (listening)
    std::optional<double> position;        // the followed position at `now`, none on the wordmark
    double rate = 0;                       // its seconds per second; 0 while it stands
    double scale = 1;                      // subtitle seconds per position second
    std::optional<double> untilCueChange;  // subtitle seconds until a shown cue may change
    bool sheen = false;                    // the wordmark shows on a visible panel
    std::optional<double> sourceChangesAt; // the source's snapshot changes by itself then

    bool operator==(const TickOutlook&) const = default;
};

/// The uptime of the next tick: the first moment after `o.now` at which the
/// picture can change, at least a millisecond and at most kLongestRest later.
double nextTickAt(const TickOutlook& o);

} // namespace caplumina
