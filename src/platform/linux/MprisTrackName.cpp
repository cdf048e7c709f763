#include "platform/linux/MprisTrackName.h"

#include "subtitles/Utf8.h"

#include <optional>

namespace caplumina::mpris {

namespace {

std::optional<int> hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

// "%XY" becomes the byte; a "%" without two hex digits stays as it is.
std::string percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const auto hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi && lo) {
                out.push_back(static_cast<char>(*hi * 16 + *lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// The path of a URL: after "scheme://authority" (or "scheme:"), before "?" or "#".
std::string_view pathOf(std::string_view url) {
    const auto scheme = url.find(':');
    if (scheme != std::string_view::npos &&
        url.find_first_of("/?#") > scheme) { // a scheme, not a colon inside a path
        url.remove_prefix(scheme + 1);
        if (url.starts_with("//")) {
            url.remove_prefix(2);
            const auto slash = url.find_first_of("/?#");
            url.remove_prefix(slash == std::string_view::npos ? url.size() : slash);
        }
    }
    return url.substr(0, url.find_first_of("?#"));
}

} // namespace

std::string trackName(std::string_view title, std::string_view url) {
    if (!title.empty())
        return std::string(title);
    std::string_view path = pathOf(url);
    while (path.ends_with('/'))
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    std::string name =
        percentDecoded(slash == std::string_view::npos ? path : path.substr(slash + 1));
    if (!utf8::isValid(name) || name.find('\0') != std::string::npos)
        return {};
    for (char& c : name) // a line feed or tab in a file name is shown as a space
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return name;
}

} // namespace caplumina::mpris
