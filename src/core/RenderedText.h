#pragma once
// The text the panel shows as render() last drew it, the key of its render
// cache: none when the next render must draw anew. Whatever forgets it (a new
// style, cue list, frame or screen) also wants that render now, not at the
// next tick's own time, so reset() calls the owner's hook.

#include <functional>
#include <optional>
#include <string>

namespace caplumina {

class RenderedText : public std::optional<std::string> {
public:
    using std::optional<std::string>::optional;
    using std::optional<std::string>::operator=;

    void reset() {
        std::optional<std::string>::reset();
        if (onForget)
            onForget();
    }

    std::function<void()> onForget; // the controller brings its tick forward
};

} // namespace caplumina
