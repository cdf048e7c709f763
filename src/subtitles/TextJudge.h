#pragma once
// Judging text decoded from a subtitle file: how much it reads like the
// languages an encoding is made for. A wrong reading of a file's bytes is
// valid text too, but of another kind: control characters, private-use and
// unassigned code points, rare symbols, one script's letter in the middle of
// another's word, lower case turning to upper mid-word, rare characters
// where a language uses common ones. The score works on one line as well as
// on a file, which a charset detector's statistics do not.

#include <string_view>

namespace caplumina {

/// The writing an encoding is made for, which decides what counts as likely.
enum class Writing {
    chinese,
    japanese,
    korean,
    latin,
    vietnamese,
    cyrillic,
    greek,
    hebrew,
    arabic,
    thai
};

/// What the bytes of one encoding are judged against.
struct WritingProfile {
    Writing writing = Writing::latin;
    /// For Latin writing: the letters beyond ASCII of each language the
    /// encoding serves, lower case, languages separated by '|'.
    std::string_view alphabets;
    /// The alphabet among those of the language the user reads, if the
    /// encoding serves one: its fit is favoured over the others'.
    std::string_view readersAlphabet = {};
};

/// The score of `text` read as `profile` (higher is likelier). Scores of one
/// sample's readings compare with each other; the scale means nothing alone.
double judgeText(std::u32string_view text, const WritingProfile& profile);

} // namespace caplumina
