/*
 * Finds the blank code points at both ends of a text by stepping through its UTF-8, then copies
 * out what lies between. The two public trimmers share one template and differ in the predicate
 * they hand it. Decoding validates the bytes first and gives an empty string for malformed input,
 * the same result as for blank output.
 */
#include "sync/ScriptText.h"

#include "subtitles/Utf8.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

// ICU's UTF-8 stepping macros are written with C casts.
#pragma GCC diagnostic ignored "-Wold-style-cast"

namespace caplumina {

namespace {

bool isWhitespace(UChar32 c) {
    return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR;
}

bool isNewline(UChar32 c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

template <typename Pred> std::string trimIf(std::string_view text, Pred drop) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(s, next, length, c);
        // ICU's macro sets c negative for an ill-formed sequence; trimming stops there, so the bad
        // bytes stay in the result.
        if (c < 0 || !drop(c))
            break;
        begin = next;
    }
    int32_t end = length;
    // Text that is blank throughout leaves begin at length, so this loop does not run and the
    // result is empty.
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(s, begin, previous, c);
        if (c < 0 || !drop(c))
            break;
        end = previous;
    }
    return std::string(
        text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

} // namespace

std::string trimWhitespace(std::string_view text) {
    return trimIf(text, isWhitespace);
}

std::string trimWhitespaceAndNewlines(std::string_view text) {
    return trimIf(text, [](UChar32 c) { return isWhitespace(c) || isNewline(c); });
}

std::string decodeScriptOutput(std::string_view bytes) {
    if (!utf8::isValid(bytes))
        return {};
    return trimWhitespaceAndNewlines(bytes);
}

} // namespace caplumina
