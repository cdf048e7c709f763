#pragma once
// The one interface through which the controller learns the playback state.
// Implementations hide their threads, child processes and locks.

#include "sync/SyncSnapshot.h"

#include <functional>

namespace caplumina {

class SyncSource {
public:
    virtual ~SyncSource() = default;
    SyncSource() = default;
    SyncSource(const SyncSource&) = delete;
    SyncSource& operator=(const SyncSource&) = delete;

    /// Begins producing positions; returns at once.
    virtual void start() = 0;
    /// Stops producing; never waits; safe to call more than once.
    virtual void cancel() = 0;
    /// The current state; never waits for the player or for I/O.
    virtual SyncSnapshot snapshot() = 0;
    /// True while the player refuses to be automated by this program.
    virtual bool permissionIssue() { return false; }

    /// Asks to be told when the snapshot changes in a way its own course
    /// (the position moving at its rate) does not foretell: a reading that
    /// moves the position, a seek, pause or play, a new rate, track or
    /// status, a player coming or going. `changed` is called on whichever
    /// thread learns it, perhaps often, after the change is published (a
    /// snapshot taken then shows it); it must be cheap and must not block.
    /// Set once, before start().
    virtual void setChangeObserver(std::function<void()> changed) { changed_ = std::move(changed); }

protected:
    void notifyChanged() const {
        if (changed_)
            changed_();
    }

private:
    std::function<void()> changed_;
};

} // namespace caplumina
