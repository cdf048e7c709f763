#pragma once
// The players the user may follow on Linux: the MPRIS players on the session
// bus. The main thread never waits on the bus for them: a thread of its own
// lists them every two seconds (and at once when asked), and players() hands
// out the last list.

#include "platform/PlayerDirectory.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace caplumina {

namespace mpris {
class MprisBus;
}

class LinuxPlayerDirectory final : public PlayerDirectory {
public:
    /// The longest wait for the bus's list of names.
    static constexpr int kListTimeoutMs = 300;
    /// Seconds between two lists while nobody asks.
    static constexpr double kRefreshInterval = 2.0;

    /// `identity` is the one this run follows (see MprisPlayerChoice.h). Starts
    /// the listing thread; `bus` must outlive this.
    LinuxPlayerDirectory(mpris::MprisBus& bus, const std::string& identity);
    /// Stops and joins the listing thread (at most one list in flight).
    ~LinuxPlayerDirectory() override;
    LinuxPlayerDirectory(const LinuxPlayerDirectory&) = delete;
    LinuxPlayerDirectory& operator=(const LinuxPlayerDirectory&) = delete;

    bool hasPlayerChoice() const override { return true; }
    /// The identities of the players on the bus ("firefox" for
    /// "org.mpris.MediaPlayer2.firefox.instance_1_58") in the last list, and a
    /// fresh list is asked for. Never waits.
    std::vector<std::string> players() override;
    std::string playerInUse() const override;
    std::optional<std::string> followedPlayer() const override;

private:
    void run();
    std::vector<std::string> listNow();

    mpris::MprisBus& bus_;
    const std::string& identity_;
    std::mutex mutex_; // guards the two below
    std::vector<std::string> players_;
    bool refreshWanted_ = false;
    bool stopping_ = false;
    std::condition_variable wake_;
    std::thread thread_; // last: joined before the fields above go
};

} // namespace caplumina
