#pragma once
// TEMPORARY: the playback source is built by the sync work (a FusedSync over
// the TV poller and the now-playing reader); until it lands the program
// knows no player. Replace the body of this one function when merging.

#include <memory>

namespace caplumina {

class SyncSource;

std::unique_ptr<SyncSource> makePendingPlaybackSource();

} // namespace caplumina
