// TEMPORARY placeholder until the sync work lands.

#include "app/PendingServices.h"

#include "sync/SyncSource.h"

namespace caplumina {

namespace {

/// Knows no player yet: no position, so the panel shows the wordmark.
class NoPlayerSource final : public SyncSource {
public:
    void start() override {}
    void cancel() override {}
    SyncSnapshot snapshot() override {
        return {std::nullopt, false, "", "Nothing is playing", true, false};
    }
};

} // namespace

std::unique_ptr<SyncSource> makePendingPlaybackSource() {
    return std::make_unique<NoPlayerSource>();
}

} // namespace caplumina
