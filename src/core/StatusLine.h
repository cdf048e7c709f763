#pragma once
// The status line the tick shows while it follows a playback position.

#include <optional>
#include <string>
#include <string_view>

namespace caplumina {

/// The last component of a path as the platform's path rules give it
/// ("/a/b.srt" gives "b.srt", "/a/b/" gives "b", "/" stays "/").
std::string lastPathComponent(const std::string& path);

/// A title made safe to show inside a line of other text: without the bidi
/// embedding, override and isolate controls, and, when it holds right-to-left
/// text, between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE, so that
/// nothing in it can reorder the rest of the line ("05:45" never reads "54:50").
std::string isolatedTitle(std::string_view title);

/// "⇄" or "⏸", the track (isolated), the clock of the raw position, " · ", the file name
/// (or the hint to press O) with the second track's after " + ", then the
/// offset and rate when they are not neutral and the second track's extra offset.
std::string statusLine(bool playing, const std::string& track, double position,
                       const std::optional<std::string>& subPath, double offset, double scale,
                       const std::optional<std::string>& secondPath = std::nullopt,
                       double secondOffset = 0);

} // namespace caplumina
