#include "sync/TrackTitle.h"

namespace caplumina {

std::string boundedTitle(std::string_view title) {
    // Bytes that are not UTF-8 (a run of continuation bytes begins no
    // character) are bounded too: a character takes at most four bytes.
    constexpr std::size_t kMaxBytes = 4 * kMaxTitleCharacters;
    auto continuation = [&](std::size_t i) {
        return (static_cast<unsigned char>(title[i]) & 0xC0) == 0x80;
    };
    std::size_t characters = 0;
    for (std::size_t i = 0; i < title.size(); ++i) {
        if (i == kMaxBytes) {
            std::size_t end = i;
            while (end > i - 3 && continuation(end)) // keep a character whole
                --end;
            return std::string(title.substr(0, continuation(end) ? i : end));
        }
        if (!continuation(i) && ++characters > kMaxTitleCharacters)
            return std::string(title.substr(0, i));
    }
    return std::string(title);
}

} // namespace caplumina
