#include "core/Controller.h"
#include "core/CueLookup.h"
#include "core/StatusLine.h"
#include "core/TickLoop.h"
#include "core/TickSchedule.h"
#include "overlay/SubtitlePanel.h"
#include "overlay/SubtitleTextView.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Views.h"
#include "sync/SyncSource.h"

#include <algorithm>
#include <cmath>

namespace caplumina {

namespace {

// Backward steps of the position shorter than this are jitter of the source
// and must not make the subtitle flicker back. A paused position is the
// player's own word, so it is shown as it is, even a little behind.
constexpr double kBackwardHold = 0.4;

class ControllerCalls final : public TickCalls {
public:
    explicit ControllerCalls(Controller& c) : c_(c) {}
    void presentPermissionAlert() override { c_.presentPermissionAlert(); }
    void maybeAutoPick(const std::string& track) override { c_.maybeAutoPick(track); }
    void render(const ShownCues& shown, bool brand) override { c_.render(shown, brand); }

private:
    Controller& c_;
};

} // namespace

TickOutlook runTick(Controller& c, TickCalls& calls) {
    TickOutlook outlook;
    outlook.now = c.platform().clock.uptime();
    if (c.nextHint && outlook.now > c.hintUntil) {
        c.showHint(*c.nextHint);
        c.nextHint.reset();
    }
    const SyncSnapshot snap = c.sync->snapshot();
    outlook.sourceChangesAt = snap.changesAt;
    const bool issue = c.sync->permissionIssue();

    // The alert is modal and ticks keep running inside it; they must find the
    // edge already taken, so the flag is written before the alert opens.
    if (issue && !c.lastPermissionIssue) {
        c.lastPermissionIssue = true;
        calls.presentPermissionAlert();
    } else {
        c.lastPermissionIssue = issue;
    }

    if (c.audioSync || c.retiredAudioSync) {
        c.followAudioSync(snap);
        outlook.everyFrame = true;
    }

    if (snap.playing)
        calls.maybeAutoPick(snap.track);

    if (snap.position) {
        const double position = *snap.position;
        const double followed = position * c.scale + c.offset;
        double t = followed;
        // What is shown now, had the last tick's time run on: a resting tick
        // may lie half a second back, which must not widen the hold.
        const std::optional<double> shownNow =
            c.lastShownT ? std::optional<double>(*c.lastShownT +
                                                 c.lastShownRate * (outlook.now - c.lastShownAt))
                         : std::nullopt;
        if (snap.playing && shownNow && t < *shownNow && *shownNow - t < kBackwardHold)
            t = *shownNow;
        c.lastShownT = t;
        c.lastShownAt = outlook.now;
        c.lastShownRate = snap.playing ? snap.rate * c.scale : 0.0;
        outlook.position = position;
        outlook.rate = snap.rate;
        outlook.scale = c.scale;
        // Lists set by hand (tests, benchmarks) come without their tree of ends.
        if (c.ends.size() != c.cues.size())
            c.ends = CueEnds(c.cues);
        // From the followed time, not the held one: the held time waits for it.
        if (const auto next = cuesOnAt(c.cues, c.starts, c.ends, t, c.cuesOn))
            outlook.untilCueChange = *next - followed;

        const bool second = c.secondShown && !c.secondCues.empty();
        c.secondCuesOn.clear();
        if (second) {
            if (c.secondEnds.size() != c.secondCues.size())
                c.secondEnds = CueEnds(c.secondCues);
            const double secondT = t + c.secondOffset;
            if (const auto next =
                    cuesOnAt(c.secondCues, c.secondStarts, c.secondEnds, secondT, c.secondCuesOn)) {
                const double until = *next - (followed + c.secondOffset);
                outlook.untilCueChange = std::min(outlook.untilCueChange.value_or(until), until);
            }
        }
        calls.render(c.shownCues.build(c.cues, c.cuesOn, c.secondCues, c.secondCuesOn), false);
        c.followStudy(snap, t);

        if (c.holdsStatusHint()) {
            outlook.hintUntil = c.hintUntil;
            return outlook; // a status hint is showing
        }
        // A held position with a status: the player does not answer.
        c.statusLabel->setText(snap.status.empty()
                                   ? statusLine(snap.playing, snap.track, position, c.subPath,
                                                c.offset, c.scale, c.secondPath, c.secondOffset)
                                   : "\u25cc " + snap.status);
        return outlook;
    }

    ShownCues wordmark;
    wordmark.bottom.text = kWordmark;
    calls.render(wordmark, true);
    c.followStudy(snap, std::nullopt);
    // The panel builder creates the text view; without one there is nothing
    // to animate. A panel that shows nowhere (hidden, covered, its screen off)
    // is not asked for sheen frames; its next frame on screen shows the phase of then.
    if (c.label && c.panel && (c.panel->window().occlusionState() & kOcclusionVisible)) {
        c.label->setBrandPhase(brandPhaseAt(outlook.now));
        outlook.sheen = true;
    }
    if (c.holdsStatusHint())
        outlook.hintUntil = c.hintUntil;
    else
        c.statusLabel->setText("\u25cc " + snap.status);
    return outlook;
}

void Controller::tick() {
    // Armed first as the net: the permission alert is modal, and the ticks
    // that run inside it set the timer themselves.
    const std::uint64_t mine = ++ticksRun;
    if (timer)
        timer->fireIn(kLongestRest);
    ControllerCalls calls(*this);
    const TickOutlook outlook = runTick(*this, calls);
    // The status line's text may have changed its width.
    if (!hovering && statusLabel->textBounds() != statusPart)
        updateInputRegion();
    if (timer && ticksRun == mine)
        timer->fireIn(nextTickAt(outlook) - platform().clock.uptime());
}

void Controller::tickSoon() {
    if (timer)
        timer->fireIn(0);
}

} // namespace caplumina
