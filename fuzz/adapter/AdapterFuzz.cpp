// Fuzzes the now-playing reader's line handling: arbitrary adapter output,
// cut into chunks at arbitrary places, through consume, handleLine and apply.
// After every chunk the published snapshot must keep its invariants.
#include "platform/AppPaths.h"
#include "platform/ChildProcess.h"
#include "platform/Clock.h"
#include "sync/MediaRemoteSync.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace caplumina;

class FixedClock final : public Clock {
public:
    double uptime() const override { return 5000.0; }
    double wallClock() const override { return 1.8e9; }
};

class NoPaths final : public AppPaths {
public:
    std::optional<std::string> resourceFolder() const override { return std::nullopt; }
    std::optional<std::string> privateFrameworksFolder() const override { return std::nullopt; }
};

class NoLauncher final : public ProcessLauncher {
public:
    LaunchResult launch(const LaunchRequest&) override { return {nullptr, "unused"}; }
};

void check(MediaRemoteSync& mr) {
    const SyncSnapshot s = mr.snapshot();
    if (s.position.has_value() != s.status.empty())
        std::abort(); // a position and a status, or neither
    if (s.idle && s.position)
        std::abort();
    if (s.holding)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FixedClock clock;
    NoPaths paths;
    NoLauncher launcher;
    MediaRemoteSync mr(clock, paths, launcher);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The first byte chooses the chunk size, so lines break across reads
    // at every possible place.
    const std::size_t step = size == 0 ? 1 : 1 + static_cast<unsigned char>(input[0]) % 64;
    const std::string_view stream = size == 0 ? input : input.substr(1);
    for (std::size_t at = 0; at < stream.size(); at += step) {
        mr.consume(stream.substr(at, step));
        check(mr);
    }
    // The whole input as one line too.
    mr.handleLine(stream);
    check(mr);
    return 0;
}
