/*
 * Reduces subtitle cues to the sorted, disjoint time spans in which speech is expected, dropping
 * cues that hold only bracketed text, music notes or punctuation.
 */
#include "audiosync/CueSpeech.h"

#include <algorithm>
#include <string_view>

namespace caplumina {

// The two bracket kinds share one depth, so "[noise)" closes, and an unclosed bracket hides the
// rest of the text.
bool cueSpeaks(std::string_view text) {
    int depth = 0; // inside [...] or (...)
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '[' || c == '(') {
            ++depth;
        } else if ((c == ']' || c == ')') && depth > 0) {
            --depth;
        } else if (depth == 0) {
            if (std::string_view(text).substr(i).starts_with("\u266a") ||
                std::string_view(text).substr(i).starts_with("\u266b")) {
                // With the loop's own ++i this passes the whole note; its remaining bytes are >=
                // 0x80 and would otherwise count as letters.
                i += 2; // a music note, three bytes
                continue;
            }
            // Any other non-ASCII character is taken as a letter of some script.
            if (c >= 0x80 || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'))
                return true;
        }
    }
    return false;
}

std::vector<SpeechInterval> speechIntervals(const std::vector<Cue>& cues) {
    std::vector<SpeechInterval> spans;
    spans.reserve(cues.size());
    for (const Cue& cue : cues) {
        if (cue.end > cue.start && cueSpeaks(cue.text))
            spans.push_back({cue.start, cue.end});
    }
    std::sort(spans.begin(), spans.end(),
              [](const SpeechInterval& a, const SpeechInterval& b) { return a.start < b.start; });
    std::vector<SpeechInterval> merged;
    for (const SpeechInterval& s : spans) {
        // Sorted by start, a span can only meet the last merged one: 1-3, 2-5, 5-6 give 1-6. The
        // max keeps 1-9 whole when 2-4 follows.
        if (!merged.empty() && s.start <= merged.back().end)
            merged.back().end = std::max(merged.back().end, s.end);
        else
            merged.push_back(s);
    }
    return merged;
}

} // namespace caplumina
