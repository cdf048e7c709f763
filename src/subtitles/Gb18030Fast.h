#pragma once
// A fast GB 18030 decoder for the one- and two-byte sequences that make up
// nearly every simplified-Chinese subtitle file. Its table comes from ICU's
// own converter, so it decodes exactly as ICU does; anything else (four-byte
// sequences, invalid bytes) makes it give up, and the caller falls back to
// ICU for the whole text. A test holds it against ICU.

#include "subtitles/FileBytes.h"

#include <optional>
#include <string_view>

namespace caplumina {

/// The UTF-8 text of `bytes`, or none when they hold anything but ASCII and
/// valid two-byte sequences.
std::optional<ByteBuffer> decodeGb18030TwoByte(std::string_view bytes);

} // namespace caplumina
