#include "core/Controller.h"
#include "core/CueLookup.h"
#include "core/StatusLine.h"
#include "core/TickLoop.h"
#include "overlay/SubtitleTextView.h"
#include "platform/Clock.h"
#include "platform/Views.h"
#include "sync/SyncSource.h"

#include <cmath>

namespace caplumina {

namespace {

// Backward steps of the position shorter than this are jitter of the source
// and must not make the subtitle flicker back. A paused position is the
// player's own word, so it is shown as it is, even a little behind.
constexpr double kBackwardHold = 0.4;
constexpr double kWordmarkCycle = 5.0;

class ControllerCalls final : public TickCalls {
public:
    explicit ControllerCalls(Controller& c) : c_(c) {}
    void presentPermissionAlert() override { c_.presentPermissionAlert(); }
    void maybeAutoPick(const std::string& track) override { c_.maybeAutoPick(track); }
    void render(const std::string& text, bool brand) override { c_.render(text, brand); }

private:
    Controller& c_;
};

} // namespace

void runTick(Controller& c, TickCalls& calls) {
    const SyncSnapshot snap = c.sync->snapshot();
    const bool issue = c.sync->permissionIssue();

    // The alert is modal and ticks keep running inside it; they must find the
    // edge already taken, so the flag is written before the alert opens.
    if (issue && !c.lastPermissionIssue) {
        c.lastPermissionIssue = true;
        calls.presentPermissionAlert();
    } else {
        c.lastPermissionIssue = issue;
    }

    if (snap.playing)
        calls.maybeAutoPick(snap.track);

    if (snap.position) {
        const double position = *snap.position;
        double t = position * c.scale + c.offset;
        if (snap.playing && c.lastShownT && t < *c.lastShownT && *c.lastShownT - t < kBackwardHold)
            t = *c.lastShownT;
        c.lastShownT = t;

        const Cue* cue = cueAt(c.cues, c.starts, t);
        static const std::string kNoText;
        calls.render(cue ? cue->text : kNoText, false);

        if (c.platform().clock.uptime() <= c.hintUntil)
            return; // a status hint is showing
        c.statusLabel->setText(
            statusLine(snap.playing, snap.track, position, c.subPath, c.offset, c.scale));
        return;
    }

    calls.render(kWordmark, true);
    const double now = c.platform().clock.uptime();
    // The panel builder creates the text view; without one there is nothing to animate.
    if (c.label)
        c.label->setBrandPhase(std::fmod(now, kWordmarkCycle) / kWordmarkCycle);
    if (now > c.hintUntil)
        c.statusLabel->setText("\u25cc " + snap.status);
}

void Controller::tick() {
    ControllerCalls calls(*this);
    runTick(*this, calls);
}

} // namespace caplumina
