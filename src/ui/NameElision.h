#pragma once
// Shortening a file name or path to a width without cutting a word: what is
// left out is whole words between separators, replaced by one ellipsis.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace caplumina {

/// `text` itself when it `fits`; else "start…end", where the start ends just
/// after a separator and the end begins just after one: the first word with
/// the longest end that fits beside it, then as much more start as fits (or,
/// when not even the first word fits, the longest end alone); none when no
/// such form fits (then only cutting inside a word helps).
/// Separators: `. _-/` and the space.
std::optional<std::string> elidedAtSeparators(const std::string& text,
                                              const std::function<bool(const std::string&)>& fits);

} // namespace caplumina
