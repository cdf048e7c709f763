#pragma once
// Turning a subtitle file's bytes into UTF-8 text.
//
// UTF-8 is tried first and exactly (one leading byte-order mark removed).
// Files that are not UTF-8 are read with whichever of GB 18030, Big5 and
// Latin-1 gives plausible text: every two-byte Big5 sequence is also valid
// GB 18030 and Latin-1 accepts any byte, so taking the first decoder that
// accepts the bytes would turn traditional Chinese and European files into
// nonsense Chinese. ICU's charset detector judges plausibility; a decoder is
// only chosen when its strict converter accepts every byte.

#include "subtitles/FileBytes.h"

#include <optional>
#include <string>
#include <string_view>

namespace caplumina {

/// The legacy encodings a subtitle file may be in, in order of preference on ties.
enum class LegacyEncoding { gb18030, big5, latin1 };

/// Strictly converts `bytes` from `encoding` to UTF-8; none when a byte
/// sequence is invalid or unmapped. Latin-1 reads 0x80-0x9F as Windows-1252
/// punctuation, as browsers do for that label; the five bytes Windows-1252
/// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stay the C1 controls of
/// Latin-1, so Latin-1 still accepts every byte.
std::optional<ByteBuffer> convertToUtf8Buffer(std::string_view bytes, LegacyEncoding encoding);
std::optional<std::string> convertToUtf8(std::string_view bytes, LegacyEncoding encoding);

/// The decoded text, held either in place (a view into the input) or converted.
struct DecodedText {
    std::optional<ByteBuffer> converted; // set when the bytes were not UTF-8
    std::size_t skip = 0;                // bytes of a UTF-8 byte-order mark to skip
    std::optional<LegacyEncoding> encoding;
};

/// Decodes `bytes`; none when no encoding accepts them.
std::optional<DecodedText> decodeSubtitleBytes(std::string_view bytes);

} // namespace caplumina
