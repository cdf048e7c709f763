#pragma once
// The stretches of subtitle time in which someone speaks, read from the cues.

#include "audiosync/SpeechTrack.h"
#include "subtitles/Cue.h"

#include <vector>

namespace caplumina {

/// The cues' intervals, sorted and merged where they overlap. Cues that only
/// describe sounds ("♪", "[music]", "(door slams)") or are empty say nothing
/// about speech and are left out.
std::vector<SpeechInterval> speechIntervals(const std::vector<Cue>& cues);

/// True when `text`, without bracketed sound descriptions and music notes,
/// still has a letter or digit.
bool cueSpeaks(std::string_view text);

} // namespace caplumina
