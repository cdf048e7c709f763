#pragma once
// The timing sidecar: "<subtitle path>.sync.json", a JSON object with the
// file's "offset" (seconds, 3 decimals) and "scale" (rate, 6 decimals).

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace caplumina::sidecar {

/// More than a sidecar ever holds: a larger one is ignored, unread.
inline constexpr std::size_t kMaxBytes = 1 << 20;

/// The sidecar path of a subtitle file: its full path with ".sync.json" appended.
std::string pathFor(const std::string& subtitlePath);

/// The longest name of a folder entry, in bytes (Linux and macOS file systems).
inline constexpr std::size_t kMaxNameBytes = 255;
/// Whether a file at `path` can exist at all: its name is not too long.
bool fitsBeside(const std::string& path);

struct Timing {
    double offset = 0;
    double scale = 1;
    bool operator==(const Timing&) const = default;
};

/// The rates a sidecar may hold: well around every frame-rate preset and
/// what calibration and listening find (0.85 to 1.15); others are not a rate
/// any video needs.
inline constexpr double kMinScale = 0.5;
inline constexpr double kMaxScale = 2.0;
/// The largest offset kept, in seconds either way (a day).
inline constexpr double kMaxOffset = 86400;

/// The timing in `json`, when it is an object whose members are all JSON
/// numbers (missing members read as 0 and 1) and whose scale lies within
/// [kMinScale, kMaxScale]; the offset clamped to ±kMaxOffset; none otherwise.
std::optional<Timing> readTiming(std::string_view json);

/// Rounds to `decimals` places, halves away from zero. A value too large for
/// the scaled product (which only happens far beyond the precision that
/// decimals could change) is already whole and comes back unchanged.
double roundTo(double value, int decimals);

/// The sidecar's bytes for `timing`, rounded, in the JSON writer's shortest
/// form; none when a value is not finite, since JSON cannot carry it.
std::optional<std::string> encodeTiming(const Timing& timing);

/// Replaces the file at `path` with `bytes` so that readers see the old or
/// the new content, never a torn one: a temporary file of a short name in
/// the same folder is written, flushed to disk and renamed over it, with the
/// old file's mode (and owner, where permitted). An existing file without
/// write permission, a symbolic link (never written through) and anything
/// else that is not a regular file are left alone. False on any failure, with
/// the old file intact.
bool replaceFileAtomically(const std::string& path, std::string_view bytes);

/// The largest temporary that a killed save can leave (a timing file is far smaller).
inline constexpr long kMaxTemporaryBytes = 4096;
/// How old a temporary must be to count as left behind.
inline constexpr std::chrono::seconds kStaleAfter{600};

/// Removes from `folder` the temporaries of this program's saves that were
/// killed midway: files named ".caplumina-" and eight lower-case hex digits
/// that are regular, of this user, with one link, at most kMaxTemporaryBytes
/// and not modified for `minAge`. Anything else stays. The number removed.
/// replaceFileAtomically() runs it once per folder and run, at its first save there.
int removeStaleTemporaries(const std::string& folder, std::chrono::seconds minAge);

} // namespace caplumina::sidecar
