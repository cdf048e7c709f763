#pragma once
// Steering the followed player from the controller without waiting on it:
// orders go to a thread of its own, which reads the player, chooses the
// command (SteerDecisions.h) and sends it through the OS's PlayerControl.
// Like the playback sources, it publishes what it learnt (the player's last
// state and how the last order ended) for the main thread to copy.
//
//     PlayerSteering steering(control, 2.0);
//     steering.send({SteerOrder::Kind::SeekTo, 61.2});   // returns at once
//     ... on a later tick:
//     if (steering.report().finished == serial) ...      // show its outcome

#include "platform/PlayerControl.h"
#include "sync/SteerDecisions.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace caplumina {

/// What steering has learnt so far.
struct SteerReport {
    std::optional<SteerableState> state; // the last reading; none while no player answers
    std::uint64_t finished = 0;          // serial of the last order finished (0: none yet)
    enum class Outcome {
        Done,    // the command went out (or nothing needed doing)
        Refused, // the player cannot (`message` says why)
        GaveUp,  // a pause at a position that playing no longer reaches
        Failed,  // no player, or it did not answer (`message` says so)
        Dropped, // replaced by a newer order before it ended
    } outcome = Outcome::Done;
    std::string message;
};

/// The controller's side: send orders, copy the report.
class Steering {
public:
    virtual ~Steering() = default;
    /// Queues `order` and returns its serial (from 1). A newer order ends a
    /// pause at a position that is still waiting. Never waits.
    virtual std::uint64_t send(const SteerOrder& order) = 0;
    virtual SteerReport report() const = 0;
};

class PlayerSteering final : public Steering {
public:
    static constexpr double kReadTimeout = 0.5;    // seconds
    static constexpr double kCommandTimeout = 1.0; // seconds

    /// Reads the player every `refreshSeconds` while no order comes, so that
    /// what the menu offers follows the player. `control` must outlive this.
    PlayerSteering(PlayerControl& control, double refreshSeconds);
    /// Ends the thread after the call in flight (bounded by its timeout).
    ~PlayerSteering() override;
    PlayerSteering(const PlayerSteering&) = delete;
    PlayerSteering& operator=(const PlayerSteering&) = delete;

    std::uint64_t send(const SteerOrder& order) override;
    SteerReport report() const override;

private:
    struct Queued {
        SteerOrder order;
        std::uint64_t serial;
    };
    void run();
    /// Carries out one order; its outcome and message.
    std::pair<SteerReport::Outcome, std::string> carryOut(const Queued& q);
    std::pair<SteerReport::Outcome, std::string> pauseAt(const Queued& q);
    /// Reads the player and publishes the state; false when it did not answer.
    bool readNow(SteerableState& state);
    /// Waits up to `seconds`; false when a newer order came or the thread stops.
    bool waitUndisturbed(double seconds, std::uint64_t serial);

    PlayerControl& control_;
    const double refreshSeconds_;
    mutable std::mutex mutex_; // guards the fields below
    std::condition_variable wake_;
    std::deque<Queued> queue_;
    std::uint64_t lastSerial_ = 0;
    bool stopping_ = false;
    SteerReport report_;
    std::thread thread_; // last: starts once the fields it uses exist
};

} // namespace caplumina
