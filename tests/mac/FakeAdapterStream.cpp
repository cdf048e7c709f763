// A stand-in for MediaRemoteAdapter.framework's library with the same entry
// point: it prints what a TV app playing "Episode 4" at 42 s reports, through
// the framework's own line code, then waits to be ended. The real
// mediaremote-adapter.pl loads it into perl exactly as it loads the real one.
#include "platform/NowPlayingLines.h"
#include "platform/mac/rules/MediaRemoteInfo.h"

#include <cstdio>
#include <ctime>
#include <unistd.h>

extern "C" __attribute__((visibility("default"))) void caplumina_adapter_stream(void*, void*) {
    using namespace caplumina;
    const double now = static_cast<double>(std::time(nullptr));
    NowPlayingLines lines;
    const mac::NowPlayingInfo info{.bundleIdentifier = "com.apple.TV",
                                   .isPlaying = false,
                                   .playbackRate = 0.0,
                                   .elapsedTime = 42.0,
                                   .timestamp = now,
                                   .title = "Episode 4"};
    if (auto line = lines.next(mac::payloadFrom(info, now)))
        std::printf("%s\n", line->c_str());
    std::fflush(stdout);
    for (;;)
        ::pause();
}
