#pragma once
// What the study commands keep: the steering of the player, the toggles the
// user set, and what the tick remembers between runs (the pause armed for a
// line's end, the line copied last, what the menu offers).

#include "sync/SteerDecisions.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace caplumina {

class Steering;
class LinesView;

struct StudyState {
    StudyState();
    ~StudyState();
    StudyState(const StudyState&) = delete;
    StudyState& operator=(const StudyState&) = delete;

    std::unique_ptr<Steering> steering; // none where the platform cannot steer
    // The user's toggles ("PauseAtLineEnd", "PauseOnSecondTrack",
    // "PauseWhileHovering", "CopyEachLine", "CopyBothTracks").
    bool pauseAtLineEnd = false;
    bool pauseOnSecondTrack = false; // the second track's line ends, not the first's
    bool pauseWhileHovering = false;
    bool copyEachLine = false;
    bool copyBothTracks = true;

    std::optional<double> armedEnd;  // player time of the line end a pause waits for
    std::uint64_t armedSerial = 0;   // that pause's order
    std::vector<std::uint64_t> told; // orders whose refusal or failure becomes a hint
    std::uint64_t lastReported = 0;  // the order whose outcome was looked at last
    bool pausedByHover = false;
    std::optional<double> lastSeekT;       // subtitle time of the last seek ordered
    double lastSeekAt = 0;                 // its uptime
    std::optional<std::string> lastCopied; // the line the copy toggle put on the clipboard
    SteerAvailability offered{false, false, steer::kNoPlayerHint}; // what the menu shows
    std::unique_ptr<LinesView> linesView;
    std::optional<std::size_t> linesCurrent; // the row the list highlights
    /// What the list's rows were made from; other values make them anew.
    struct LinesSource {
        std::uint64_t firstLoad = 0, secondLoad = 0;
        std::size_t firstCount = 0, secondCount = 0;
        double offset = 0, scale = 1, secondOffset = 0;
        bool operator==(const LinesSource&) const = default;
    } linesSource;
};

} // namespace caplumina
