#include "sync/TVPollState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace caplumina {

namespace {
constexpr double kStallEpsilon = 0.001; // positions closer than this count as equal
constexpr double kBlendWindow = 0.4;    // replies this close to the prediction are blended
constexpr double kBlendWeight = 0.3;    // share of the deviation taken per reply
constexpr int kFailuresBeforeGivingUp = 3;
} // namespace

void TVPollState::applySuccess(const PollReply& reply, double t0, double t1) {
    const double p = reply.position;
    const bool s = reply.playing;
    permissionDenied = false;
    consentGranted = true;
    idleFlag = false;

    // With no earlier reply the difference is infinite, so the first reply never counts as a
    // repeat.
    const double prev = lastRawPos.value_or(std::numeric_limits<double>::infinity());
    lastRawPos = p;
    if (std::abs(p - prev) < kStallEpsilon)
        ++stallPolls;
    else
        stallPolls = 0;

    const double mid = (t0 + t1) / 2;
    // The third equal position in a row freezes the anchor while the player claims to play:
    // replies of 10.0, 10.0 and 10.0 bring stallPolls to 0, 1 and 2.
    if (s && ok && stallPolls >= 2) {
        stalled = true;
        anchorPos = p;
        anchorTS = mid;
        playing = true;
    } else {
        stalled = false;
        // With an anchor of 100 at uptime 50, playing, the prediction for uptime 51 is 101. A
        // reply of 101.2 is within the window and moves the anchor to 101.06; a reply of 102 is
        // taken as it is, like a seek.
        const double pred = anchorPos + (playing ? mid - anchorTS : 0.0);
        if (s == playing && ok && std::abs(p - pred) <= kBlendWindow)
            anchorPos = pred + kBlendWeight * (p - pred);
        else
            anchorPos = p;
        anchorTS = mid;
        playing = s;
    }

    track = reply.name;
    statusText.clear();
    ok = true;
    failures = 0;
    pollSince.reset();
    heldAt.reset();
}

double TVPollState::pauseBeforeNextPoll(double now, double longest) const {
    if (!ok || !player.known())
        return longest;
    // A read time already past gives 0, so the next poll follows at once.
    return std::clamp(player.nextReadAt(longest) - now, 0.0, longest);
}

void TVPollState::beginPoll(double t0, std::string name) {
    pollSince = t0;
    playerName = std::move(name);
}

void TVPollState::applyNoReply() {
    if (!ok) { // nothing to hold: an unusable reply like any other
        applyFailure("", "");
        return;
    }
    // Held where it stood when the silence began, across later polls, until
    // the player answers: a player that hangs has not gone, and whatever
    // else reads it (the now-playing helper asks the same player) is as
    // stale, so the silence never gives way to another source running on.
    heldAt = heldAt.value_or(pollSince.value_or(anchorTS));
    pollSince.reset();
}

void TVPollState::applyPlayerReading(const PlayerSample& sample, const std::string& name, double at,
                                     std::optional<ExactPosition> exact) {
    permissionDenied = false;
    consentGranted = true;
    idleFlag = false;
    if (exact)
        player.exactAt(exact->position, std::min(exact->at, at));
    player.observe(sample, at);
    playing = sample.playing;
    stalled = player.stalled();
    track = name;
    statusText.clear();
    ok = true;
    failures = 0;
    pollSince.reset();
    heldAt.reset();
}

void TVPollState::applyFailure(const std::string& out, const std::string& err) {
    pollSince.reset(); // an answer, if not a usable one
    heldAt.reset();
    // Both streams are searched because the poll script catches errors itself and returns their
    // number as ordinary output.
    if (err.find("-1743") != std::string::npos || out.find("-1743") != std::string::npos) {
        ok = false;
        permissionDenied = true;
        consentGranted = false;
        idleFlag = false;
        statusText = texts.permissionNeeded;
        failures = 0;
        return;
    }
    ++failures;
    // The first two failures leave ok and the anchor alone, so snapshot() goes on extrapolating
    // through a brief hiccup.
    if (failures < kFailuresBeforeGivingUp)
        return;
    ok = false;
    player.reset();
    const bool idle =
        out == "off" || out.starts_with("err") || out.find("missing value") != std::string::npos;
    idleFlag = idle;
    statusText = permissionDenied ? texts.permissionNeeded
                 : idle           ? texts.notPlaying
                                  : texts.cannotRead;
}

SyncSnapshot TVPollState::snapshot(double now) const {
    if (!ok)
        return {std::nullopt, playing, track, statusText, idleFlag, false};
    std::optional<double> silentSince = heldAt;
    if (!silentSince && pollSince && now - *pollSince >= kAnswerWait)
        silentSince = pollSince;
    if (silentSince) {
        // The position where the silence began, held there.
        const auto modelled = player.position(*silentSince);
        const double held = modelled
                                ? *modelled
                                : anchorPos + (playing && !stalled ? *silentSince - anchorTS : 0.0);
        return {held, playing, track, notAnsweringText(playerName), false, true};
    }
    // A poll in flight that goes on unanswered holds the position then.
    const std::optional<double> holdsAt =
        pollSince ? std::optional<double>(*pollSince + kAnswerWait) : std::nullopt;
    if (player.known()) {
        const PlaybackLine line = player.line();
        return {line.positionAt(now), playing, track, {}, false, stalled, line.rate, holdsAt};
    }
    const double rate = playing && !stalled ? 1.0 : 0.0;
    return {anchorPos + rate * (now - anchorTS), playing, track, {}, false, stalled, rate, holdsAt};
}

} // namespace caplumina
