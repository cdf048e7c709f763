#pragma once
// The one interface through which the controller learns the playback state.
// Implementations hide their threads, child processes and locks.

#include "sync/SyncSnapshot.h"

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
};

} // namespace caplumina
