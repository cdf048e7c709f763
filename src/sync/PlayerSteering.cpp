/*
 * Carries out steering orders one at a time on its own thread. send() numbers and queues an order,
 * run() takes it off and passes it to carryOut(), and the outcome lands in report_ for report() to
 * copy. Between orders the same thread reads the player every refreshSeconds_. The mutex is
 * released before each call to the player, so send() and report() do not wait for a slow answer.
 */
#include "sync/PlayerSteering.h"

#include "core/StoppableThread.h"

#include <chrono>

namespace caplumina {

namespace {

std::string replyText(PlayerReply reply) {
    switch (reply) {
    case PlayerReply::Ok:
        return {};
    case PlayerReply::NoPlayer:
        return steer::kNoPlayerHint;
    case PlayerReply::Failed:
        return "The player refused the command";
    case PlayerReply::TimedOut:
        return "The player did not answer";
    }
    return {};
}

} // namespace

PlayerSteering::PlayerSteering(PlayerControl& control, double refreshSeconds)
    : control_(control), refreshSeconds_(refreshSeconds), thread_([this] { run(); }) {}

PlayerSteering::~PlayerSteering() {
    {
        // The flag is set under the mutex so that the thread cannot miss it between testing its
        // condition and going to sleep. The join then comes before the members the thread uses are
        // destroyed.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

std::uint64_t PlayerSteering::send(const SteerOrder& order) {
    std::uint64_t serial;
    {
        // Numbering and queueing under one lock keeps the queue in serial order. Raising
        // lastSerial_ is also what makes waitUndisturbed() end a pause that is still waiting.
        std::lock_guard lock(mutex_);
        serial = ++lastSerial_;
        queue_.push_back({order, serial});
    }
    wake_.notify_all();
    return serial;
}

SteerReport PlayerSteering::report() const {
    std::lock_guard lock(mutex_);
    return report_;
}

void PlayerSteering::run() {
    nameThisThread("Steering");
    bool first = true; // what the player allows is asked at once
    for (;;) {
        std::optional<Queued> next;
        {
            std::unique_lock lock(mutex_);
            // The condition is tested before sleeping, so an order queued while the last one ran
            // is taken at once. A plain timeout leaves the queue empty and leads to the refresh
            // below.
            if (!first)
                wake_.wait_for(lock, std::chrono::duration<double>(refreshSeconds_),
                               [this] { return stopping_ || !queue_.empty(); });
            first = false;
            // Stopping is tested before the queue, so orders still queued at shutdown are not
            // carried out.
            if (stopping_)
                return;
            if (!queue_.empty()) {
                next = queue_.front();
                queue_.pop_front();
            }
        }
        if (!next) {
            SteerableState state;
            readNow(state);
            continue;
        }
        const auto [outcome, message] = carryOut(*next);
        // Serial, outcome and message change under one lock, so a copied report never pairs one
        // order's serial with another's outcome.
        std::lock_guard lock(mutex_);
        report_.finished = next->serial;
        report_.outcome = outcome;
        report_.message = message;
    }
}

bool PlayerSteering::readNow(SteerableState& state) {
    const PlayerReply reply = control_.read(state, kReadTimeout);
    std::lock_guard lock(mutex_);
    // Only NoPlayer clears the published state. After any other failure the last good reading
    // stays.
    if (reply == PlayerReply::Ok)
        report_.state = state;
    else if (reply == PlayerReply::NoPlayer)
        report_.state.reset();
    return reply == PlayerReply::Ok;
}

bool PlayerSteering::waitUndisturbed(double seconds, std::uint64_t serial) {
    // The wait ends early if the newest serial is no longer this order's, which includes an order
    // queued before the wait began.
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, std::chrono::duration<double>(seconds),
                           [&] { return stopping_ || lastSerial_ != serial; });
}

std::pair<SteerReport::Outcome, std::string> PlayerSteering::carryOut(const Queued& q) {
    if (q.order.kind == SteerOrder::Kind::PauseAt)
        return pauseAt(q);
    SteerableState state;
    if (!readNow(state))
        return {SteerReport::Outcome::Failed, steer::kNoPlayerHint};
    const SteerChoice choice = commandFor(q.order, state);
    // No command and no refusal means the player is already as asked, which counts as Done.
    if (!choice.command)
        return {choice.refusal.empty() ? SteerReport::Outcome::Done : SteerReport::Outcome::Refused,
                choice.refusal};
    const PlayerReply reply = control_.execute(*choice.command, kCommandTimeout);
    if (reply != PlayerReply::Ok)
        return {SteerReport::Outcome::Failed, replyText(reply)};
    return {SteerReport::Outcome::Done, {}};
}

std::pair<SteerReport::Outcome, std::string> PlayerSteering::pauseAt(const Queued& q) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    // The estimate lives for one order, so an earlier pause leaves nothing behind. It uses only
    // time differences, so counting from start is enough.
    PositionEstimate estimate;
    for (;;) {
        SteerableState state;
        if (!readNow(state))
            return {SteerReport::Outcome::Failed, steer::kNoPlayerHint};
        // at() returns 0 for a missing position, so the guard keeps it missing and pauseAtStep()
        // gives up rather than measuring from 0.
        if (state.position)
            state.position =
                estimate.at(state, std::chrono::duration<double>(Clock::now() - start).count());
        const SteerChoice choice = commandFor(q.order, state);
        // For this order an empty choice means the player has stopped playing, so the target will
        // not be reached: GaveUp, not Done.
        if (!choice.command)
            return {choice.refusal.empty() ? SteerReport::Outcome::GaveUp
                                           : SteerReport::Outcome::Refused,
                    choice.refusal};
        const PauseStep step = pauseAtStep(state, q.order.position);
        switch (step.kind) {
        case PauseStep::Kind::GiveUp:
            return {SteerReport::Outcome::GaveUp, {}};
        case PauseStep::Kind::Wait:
            if (!waitUndisturbed(step.seconds, q.serial))
                return {SteerReport::Outcome::Dropped, {}};
            continue;
        case PauseStep::Kind::PauseNow: {
            const PlayerReply reply = control_.execute(*choice.command, kCommandTimeout);
            if (reply != PlayerReply::Ok)
                return {SteerReport::Outcome::Failed, replyText(reply)};
            return {SteerReport::Outcome::Done, {}};
        }
        }
    }
}

} // namespace caplumina
