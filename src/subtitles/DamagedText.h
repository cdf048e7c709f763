#pragma once
// Reading text that is valid in its encoding except for a little damage: a
// byte from another code page, a character cut off where a download ended,
// a bad pair in a GB 18030 file. Such a file is still read in its encoding,
// the damage counted and shown as U+FFFD, so that one bad byte never makes
// the whole file read in a code page that garbles every line.
//
// The limit: a reading counts as its encoding while it has at most one
// damaged spot for every kGoodPerDamaged characters it reads well beyond
// ASCII (for UTF-16 and UTF-32, whose NUL pattern is evidence already, for
// every kGoodPerDamaged characters). A file in another encoding read as
// UTF-8 fails at nearly every character beyond ASCII: Latin code pages form
// no valid sequence at all in real text, and the CJK ones form one by
// chance for every five to twenty that fail.

#include "subtitles/FileBytes.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace caplumina {

inline constexpr std::size_t kGoodPerDamaged = 4;

/// How well a reading went: damaged spots, and characters read well that
/// count as evidence for the encoding.
struct Damage {
    std::size_t damaged = 0;
    std::size_t good = 0;

    Damage& operator+=(const Damage& o) {
        damaged += o.damaged;
        good += o.good;
        return *this;
    }
    /// True when the reading still counts as its encoding.
    bool withinLimit() const { return damaged * kGoodPerDamaged <= good; }
};

namespace utf8 {

/// The damage of `bytes` read as UTF-8: each maximal ill-formed subsequence
/// is one spot; good characters are the valid multi-byte ones. Exact while
/// good characters are at least as many as damaged spots; stops early, with
/// fewer good ones, once the rest of the text could not make up for that,
/// or once the first 64 KiB hold more than twice as many damaged spots (and
/// 64 more) as good characters.
Damage damage(std::string_view bytes);

/// `bytes` as well-formed UTF-8. A single byte that neither starts nor
/// continues a sequence there (a lone "é" or "’") becomes its Windows-1252
/// character, which is how it got there nearly every time: typed or pasted
/// by an editor working in the system's Western code page. A sequence cut
/// short (two or three bytes of a longer one), a lone byte Windows-1252
/// leaves undefined, and a character cut off by the end of the text when
/// `atEnd` becomes U+FFFD.
ByteBuffer repaired(std::string_view bytes, bool atEnd);

} // namespace utf8

/// The length of `bytes` without the NUL padding some tools leave at the end
/// of a file, rounded up to whole code units of `unitBytes` (1, 2 or 4) so
/// that a UTF-16 or UTF-32 text keeps its last character.
std::size_t lengthWithoutPadding(std::string_view bytes, std::size_t unitBytes = 1);

} // namespace caplumina
