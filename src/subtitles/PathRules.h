#pragma once
// Path arithmetic with the rules of the platform's path strings: trailing
// slashes do not make a component, the root stays "/", and a bare name has an
// empty folder. The last component itself is `lastPathComponent` in
// core/StatusLine.h, which follows the same rules.

#include <string>

namespace caplumina::path {

/// "/x/y/a.srt" -> "/x/y", "/a.srt" -> "/", "a.srt" -> "", "/x/y/" -> "/x", "/" -> "/".
std::string deletingLastPathComponent(const std::string& path);

/// "/x" + "a.srt" -> "/x/a.srt", "/x/" + "a" -> "/x/a", "/" + "a" -> "/a", "" + "a" -> "a".
std::string appendingPathComponent(const std::string& folder, const std::string& name);

} // namespace caplumina::path
