/*
 * Runs a polling loop on a thread of its own: each turn settles automation consent, sends the poll
 * script through the runner, feeds the outcome to the poll state and then pauses. The controller's
 * thread reads the same state through snapshot() and permissionIssue(), so lock_ guards it and is
 * released before a script, a consent request or the observer runs. Cancelling is final: a
 * cancelled poller cannot be started again.
 */
#include "sync/TVSync.h"

#include "platform/AutomationConsent.h"
#include "platform/Clock.h"
#include "platform/RunningApps.h"
#include "platform/ScriptRunner.h"
#include "sync/TVScripts.h"

#include <algorithm>

namespace caplumina {

// The texts for state_ come from config_, not from the parameter, which has been moved from by
// then; this relies on config_ being declared before state_.
TVSync::TVSync(Clock& clock, ScriptRunner& runner, RunningApps& runningApps,
               AutomationConsent& consent, TVSyncConfig config)
    : clock_(clock), runner_(runner), runningApps_(runningApps), consent_(consent),
      config_(std::move(config)), state_(clock.uptime(), config_.texts) {}

TVSync::~TVSync() {
    cancel();
}

void TVSync::start() {
    if (thread_.joinable() || cancelled_)
        return;
    thread_.start("TVSync", [this](StopToken stop) { run(stop); });
}

void TVSync::cancel() {
    // The exchange lets one caller through, so the destructor may cancel again after an explicit
    // cancel().
    if (cancelled_.exchange(true))
        return;
    thread_.requestStop(); // also wakes the pause
    runner_.interrupt();
}

SyncSnapshot TVSync::snapshot() {
    const double now = clock_.uptime();
    std::lock_guard lock(lock_);
    return state_.snapshot(now);
}

bool TVSync::permissionIssue() {
    std::lock_guard lock(lock_);
    return state_.permissionDenied;
}

void TVSync::run(StopToken stop) {
    while (!stop.stopRequested()) {
        pollOnce();
        const double pause = nextPause();
        if (!runner_.pauseUntilNews(pause))
            stop.waitFor(pause);
    }
}

double TVSync::nextPause() {
    const double now = clock_.uptime();
    std::lock_guard lock(lock_);
    return state_.pauseBeforeNextPoll(now, config_.pollPause);
}

void TVSync::pollOnce() {
    maybeRequestConsent();
    // Taken after the consent step, so that time spent there does not count as part of the poll.
    const double t0 = clock_.uptime();
    {
        // Published, so that a poll left unanswered shows while it waits.
        std::string player = runner_.targetName().value_or(config_.texts.unnamedPlayer);
        std::lock_guard lock(lock_);
        state_.beginPoll(t0, std::move(player));
    }
    auto output = runner_.run(std::string(kPollScript), config_.scriptTimeout);
    const double t1 = clock_.uptime();
    // A script stopped by cancel() says nothing about the TV app.
    if (cancelled_)
        return;
    // What the controller shows moves with this reply: it is told at once.
    publish(t1, [&] {
        // The age is clamped to the poll's own span: with t0 = 10.0 and t1 = 10.4, an age of 0.1
        // gives 10.3, and an age of 0.9 gives 10.0.
        if (!output)
            state_.applyNoReply();
        else if (const auto reply = parsePollReply(output->out); reply && output->reading)
            // When the player answered (the middle of its answer, as the helper
            // counts it), not after the choosing and decoding around it, which
            // would put the model that much behind.
            state_.applyPlayerReading(
                *output->reading, reply->name, t1 - std::clamp(output->readingAge, 0.0, t1 - t0),
                output->exactPosition
                    ? std::optional<ExactPosition>({*output->exactPosition, t1 - output->exactAge})
                    : std::nullopt);
        else if (reply)
            state_.applySuccess(*reply, t0, t1);
        else
            state_.applyFailure(output->out, output->err);
    });
}

template <class Update> void TVSync::publish(double at, Update&& update) {
    std::unique_lock lock(lock_);
    // Both snapshots are taken at the same uptime, so the mere passing of time does not count as a
    // change.
    const SyncSnapshot before = state_.snapshot(at);
    const bool deniedBefore = state_.permissionDenied;
    update();
    const bool changed =
        changedNoticeably(before, state_.snapshot(at)) || deniedBefore != state_.permissionDenied;
    // Unlocked first, because an observer that calls snapshot() would otherwise block on this
    // non-recursive mutex.
    lock.unlock();
    if (changed)
        notifyChanged();
}

void TVSync::maybeRequestConsent() {
    {
        std::lock_guard lock(lock_);
        if (state_.consentGranted)
            return;
    }
    if (clock_.uptime() - lastConsentAttempt_ <= config_.consentInterval)
        return;
    if (runningApps_.processIdentifiers(config_.tvIdentity).empty())
        return;
    // Stamped only once the TV app is found running, so turns without it do not use up the
    // interval.
    lastConsentAttempt_ = clock_.uptime();
    const auto result = consent_.determinePermission(config_.tvIdentity, true);
    if (!result)
        return;
    publish(clock_.uptime(), [&] {
        state_.permissionDenied = *result == consent::NotPermitted;
        state_.consentGranted = *result == consent::Granted;
    });
    if (*result == consent::Granted)
        return;
    if (*result == consent::NotPermitted || *result == consent::ProcessNotFound)
        return;
    if (cancelled_)
        return;
    // The script's outcome is not read here; while consentGranted stays false, a later turn asks
    // for the permission again.
    runner_.runToCompletion(std::string(kConsentScript));
}

} // namespace caplumina
