#pragma once
// The SubRip/WebVTT grammar as one pass over the lines of UTF-8 text: blocks
// end at blank lines, a block's first timestamp line starts its cue, and the
// lines after it are the cue's text (tags removed, styles noted).

#include "subtitles/Cue.h"
#include "subtitles/CueTextWriter.h"

#include <cstddef>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace caplumina {

/// Bytes of text per cue that a list made before a scan has room for: real
/// files hold about one cue per 80 bytes, so all but odd ones fit.
inline constexpr std::size_t kBytesPerCueRoom = 64;

/// Where a scan puts its cues, in file order: into `room`, cues made
/// beforehand and assigned in turn, and once that is full onto the end of
/// `spill`. Threads scanning the pieces of a file each fill their own part
/// of the file's list this way.
class CueSink {
public:
    explicit CueSink(std::vector<Cue>& spill) : spill_(spill) {}
    CueSink(std::span<Cue> room, std::vector<Cue>& spill) : room_(room), spill_(spill) {}

    void push(Cue cue) {
        if (used_ < room_.size())
            room_[used_++] = std::move(cue);
        else
            spill_.push_back(std::move(cue));
    }
    /// The cues in the room, the first ones.
    std::size_t inRoom() const { return used_; }

private:
    std::span<Cue> room_;
    std::size_t used_ = 0;
    std::vector<Cue>& spill_;
};

/// Puts the cues of `text` into `out` in file order, their texts into `texts`,
/// and tells whether they came in start order. `atTextStart` says that the
/// first line is the file's first line, the one line a blank never ends a
/// block on; a piece of a text that begins just after a blank line scans to
/// the same cues as it does within the whole text.
bool scanCueBlocks(std::string_view text, bool webvtt, bool atTextStart, CueSink& out,
                   CueTextWriter& texts);

} // namespace caplumina
