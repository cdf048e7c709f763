#pragma once
// Turning a subtitle file's bytes into UTF-8 text.
//
// NUL padding at the end of a file is no text. A UTF-16 or UTF-32
// byte-order mark decides those encodings, and without one they are known
// by the NULs of their ASCII text. UTF-8 is tried next, exactly (one leading
// byte-order mark removed), then with a little damage (DamagedText.h).
// Other files are read in whichever legacy encoding gives the likeliest
// text: most legacy encodings accept most byte sequences (every two-byte
// Big5 sequence is valid GB 18030, and the single-byte code pages take
// nearly every byte), so taking the first one that accepts would turn most
// files into nonsense. A bounded sample of the file's non-ASCII lines is
// read in each candidate and the readings judged as text (TextJudge.h),
// the encodings of the user's languages favoured (ReadingLanguages.h); the
// best one that reads the whole file within the damage limit wins, and on
// equal scores the earlier encoding below.

#include "subtitles/DamagedText.h"
#include "subtitles/FileBytes.h"
#include "subtitles/TextJudge.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace caplumina {

class TaskCrew;

/// The encodings other than UTF-8 a subtitle file may be in. The legacy
/// ones come in order of preference on ties.
enum class LegacyEncoding {
    gb18030, // and GBK, GB 2312
    big5,
    latin1, // Windows-1252: Latin-1 with Windows punctuation
    shiftJis,
    eucJp,
    cp949, // and EUC-KR
    windows1250,
    iso8859_2,
    windows1251,
    koi8r,
    koi8u,
    windows1253,
    iso8859_7,
    windows1254,
    windows1255,
    iso8859_8,
    windows1256,
    windows1257,
    windows1258,
    iso8859_15,
    windows874, // and TIS-620
    utf16le,
    utf16be,
    utf32le,
    utf32be,
};

/// The legacy encodings that compete for a file without a byte-order mark,
/// in order of preference on ties.
std::span<const LegacyEncoding> legacyCandidates();

/// A short name of `encoding` ("GB18030", "windows-1251", "UTF-16LE").
const char* encodingName(LegacyEncoding encoding);

/// What a reading in `encoding` is judged against (TextJudge.h).
const WritingProfile& writingProfile(LegacyEncoding encoding);

/// Strictly converts `bytes` from `encoding` to UTF-8; none when a byte
/// sequence is invalid or unmapped. Latin-1 reads 0x80-0x9F as Windows-1252
/// punctuation, as browsers do for that label; the five bytes Windows-1252
/// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stay the C1 controls of
/// Latin-1, so Latin-1 still accepts every byte.
std::optional<ByteBuffer> convertToUtf8Buffer(std::string_view bytes, LegacyEncoding encoding);
std::optional<std::string> convertToUtf8(std::string_view bytes, LegacyEncoding encoding);

/// The decoded text, held either in place (a view into the input) or converted.
struct DecodedText {
    std::optional<ByteBuffer> converted; // set when the bytes were not valid UTF-8
    std::size_t skip = 0;                // bytes of a UTF-8 byte-order mark to skip
    std::size_t padding = 0;             // NUL bytes at the end, not part of the text
    std::optional<LegacyEncoding> encoding;
    std::size_t damaged = 0; // spots shown as U+FFFD or their likeliest character
};

/// Decodes `bytes`, the encodings of `languages` (codes, most read first,
/// ReadingLanguages.h) favoured on close calls; none when no encoding
/// reads them.
std::optional<DecodedText> decodeSubtitleBytes(std::string_view bytes,
                                               std::span<const std::string> languages = {});

/// A file's bytes decoded piece by piece.
struct DecodedPieces {
    /// The pieces' texts when the bytes were not UTF-8, one buffer a piece;
    /// a single buffer with the whole text for UTF-16 and UTF-32, where a
    /// line feed byte can be half of a character.
    std::vector<ByteBuffer> converted;
    std::size_t skip = 0;    // bytes of a UTF-8 byte-order mark to skip
    std::size_t padding = 0; // NUL bytes at the end of the last piece, not part of the text
    std::optional<LegacyEncoding> encoding;
    std::size_t damaged = 0;
};

/// decodeSubtitleBytes on bytes cut into pieces, `starts` holding each
/// piece's first byte (the first 0, each other just after a line feed):
/// the same encoding wins, and the pieces' texts, joined, are the text it
/// gives. A line feed byte is a whole character in UTF-8 and in every
/// legacy encoding but UTF-16 and UTF-32 (no trail byte is below 0x30), and
/// leaves their converters in their first state, so each piece is checked
/// or converted on its own, by the threads of `crew`.
std::optional<DecodedPieces> decodeSubtitlePieces(std::string_view bytes,
                                                  std::span<const std::size_t> starts,
                                                  TaskCrew& crew,
                                                  std::span<const std::string> languages = {});

/// A legacy encoding that accepts the sample of a file, and how likely its reading judges.
struct JudgedEncoding {
    LegacyEncoding encoding;
    double score;
};

/// The legacy encodings that read the sample of `bytes` within the damage
/// limit, likeliest first (ties in the order of legacyCandidates), those of
/// `languages` favoured: the order in which decodeSubtitleBytes tries them
/// on the whole file.
std::vector<JudgedEncoding> rankLegacyEncodings(std::string_view bytes,
                                                std::span<const std::string> languages = {});
/// The same with the candidates judged by the threads of `crew`.
std::vector<JudgedEncoding> rankLegacyEncodings(std::string_view bytes, TaskCrew& crew,
                                                std::span<const std::string> languages = {});

/// `bytes` converted from `encoding` with each invalid or unmapped sequence
/// shown as U+FFFD, and how much of that there was.
struct DamagedConversion {
    ByteBuffer text;
    Damage damage;
};
std::optional<DamagedConversion> convertCountingDamage(std::string_view bytes,
                                                       LegacyEncoding encoding, bool atEnd = true);

} // namespace caplumina
