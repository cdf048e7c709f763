// Fuzzes the timing sidecar's reader: any bytes either give a timing or
// none, never an exception; a timing read back from what the writer makes of
// it is the rounded timing, so a saved sidecar always restores.
#include "subtitles/Sidecar.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "sidecar invariant broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace caplumina::sidecar;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<Timing> timing = readTiming(bytes);
    if (!timing)
        return 0;
    check(!std::isnan(timing->offset) && !std::isnan(timing->scale), "numbers are numbers");
    const std::optional<std::string> saved = encodeTiming(*timing);
    if (!saved) {
        check(!std::isfinite(roundTo(timing->offset, 3)) ||
                  !std::isfinite(roundTo(timing->scale, 6)),
              "only a value that is not finite cannot be written");
        return 0;
    }
    const std::optional<Timing> restored = readTiming(*saved);
    check(restored.has_value(), "a written sidecar reads back");
    check(restored->offset == roundTo(timing->offset, 3), "the offset restores rounded");
    check(restored->scale == roundTo(timing->scale, 6), "the scale restores rounded");
    check(encodeTiming(*restored) == saved, "writing is stable");
    return 0;
}
