#pragma once
// How common a CJK character is in its language's everyday text: the level
// that tells a real Chinese, Japanese or Korean reading of a file's bytes from
// a wrong one, which lands on rare characters. The levels come from the
// standards' own frequency ordering (the first level of GB 2312, Big5's
// frequent characters, the first level of JIS X 0208, the Hangul of
// KS X 1001), read out of ICU's converters, and from short lists of the most
// frequent characters of each language.

namespace caplumina::cjk {

enum class Commonness : unsigned char {
    rare,     // outside the everyday sets
    everyday, // in the standard's first level of its language
    frequent, // among the few hundred characters most text is made of
};

/// How common the Han character `c` is in simplified or traditional Chinese.
Commonness chineseHan(char32_t c);
/// How common the Han character `c` is in Japanese.
Commonness japaneseKanji(char32_t c);
/// How common the Hangul syllable `c` is in Korean.
Commonness hangulSyllable(char32_t c);

} // namespace caplumina::cjk
