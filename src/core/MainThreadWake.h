#pragma once
// A change observer for a playback source: called on the source's threads,
// it posts `wake` to the main thread once; further calls before that work
// runs are the same news and post nothing.

#include "platform/Application.h"

#include <atomic>
#include <functional>
#include <memory>

namespace caplumina {

/// The observer; cheap and lock-free on any thread. `app` must outlive every
/// copy of it; `wake` runs on the main thread.
inline std::function<void()> mainThreadWake(Application& app, std::function<void()> wake) {
    struct Shared {
        Shared(Application& a, std::function<void()> w) : app(a), wake(std::move(w)) {}
        Application& app;
        const std::function<void()> wake;
        std::atomic<bool> posted{false};
    };
    auto shared = std::make_shared<Shared>(app, std::move(wake));
    return [shared] {
        // Sequentially consistent both ways: a notice whose exchange comes
        // before the clearing below is seen by the wake that follows it.
        if (shared->posted.exchange(true))
            return;
        shared->app.postToMain([shared] {
            // Cleared before the wake: news that comes while it runs posts again.
            shared->posted.store(false);
            shared->wake();
        });
    };
}

} // namespace caplumina
