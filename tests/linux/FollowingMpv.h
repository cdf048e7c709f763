#pragma once
// The playback source that follows mpv: the poll and the now-playing reader
// both ask for it by name.

#include "sync/FusedSync.h"

#include <memory>

namespace caplumina::test {

inline std::unique_ptr<FusedSync> followingMpv(const FusedSyncServices& services) {
    TVSyncConfig tv;
    tv.tvIdentity = "mpv";
    MediaRemoteSyncConfig mr;
    mr.targetBundleID = "mpv";
    return std::make_unique<FusedSync>(services, tv, mr);
}

} // namespace caplumina::test
