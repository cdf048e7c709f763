// Study controls: replaying a line and going to the previous or next one,
// pausing at each line's end or while the pointer is over the text, copying
// lines, and the list of lines. They steer the player through `Steering`
// and never touch the timing, the sidecar or the tick's following.

#include "core/Controller.h"
#include "core/StudyLines.h"
#include "core/StudyState.h"
#include "core/TimeMapping.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/LinesView.h"
#include "platform/StatusBar.h"
#include "sync/PlayerSteering.h"
#include "sync/SyncSource.h"
#include "ui/LinesList.h"
#include "ui/StatusMenu.h"

#include <algorithm>
#include <cmath>

namespace caplumina {

namespace {

// A pause is ordered this long (player seconds) before the line ends; the
// steering thread then reads the player until the end has come.
constexpr double kArmAhead = 1.5;
// Past the end by this much, so a reading a hair early never pauses early.
constexpr double kPauseMargin = 0.01;
// Line steps within this long of a seek go on from its target, which the
// position may not show yet.
constexpr double kSeekMemory = 1.5;

constexpr const char* kNoPositionHint = "No playback position to go from";
constexpr const char* kNoLinesHint = "No subtitle loaded";

const Cue* cueOfTrack(const Controller& c, bool second, double t) {
    if (second)
        return c.secondCues.empty() ? nullptr
                                    : cueAt(c.secondCues, c.secondStarts, t + c.secondOffset);
    return cueAt(c.cues, c.starts, t);
}

} // namespace

StudyState::StudyState() = default;
StudyState::~StudyState() = default;

TimeMapping Controller::mapping() const {
    return TimeMapping{offset, scale, secondOffset};
}

void Controller::startStudy() {
    defaults.registerDefaults({{"CopyBothTracks", true}});
    study.pauseAtLineEnd = defaults.boolForKey("PauseAtLineEnd");
    study.pauseOnSecondTrack = defaults.boolForKey("PauseOnSecondTrack");
    study.pauseWhileHovering = defaults.boolForKey("PauseWhileHovering");
    study.copyEachLine = defaults.boolForKey("CopyEachLine");
    study.copyBothTracks = defaults.boolForKey("CopyBothTracks");
    if (platform_.makeSteering)
        study.steering = platform_.makeSteering();
}

StudyMenuState Controller::studyMenuState() const {
    return StudyMenuState{study.offered,
                          study.pauseAtLineEnd,
                          study.pauseOnSecondTrack,
                          study.pauseWhileHovering,
                          study.copyBothTracks,
                          study.copyEachLine};
}

void Controller::refreshStatusMenu() {
    if (statusItem)
        statusItem->setMenu(makeMenu(statusMenuEntries(platform_.texts, studyMenuState()), weak()));
}

std::uint64_t Controller::steer(const SteerOrder& order, bool tell) {
    if (!study.steering) {
        if (tell)
            showHint(steer::kNoPlayerHint);
        return 0;
    }
    const std::uint64_t serial = study.steering->send(order);
    if (tell)
        study.told.push_back(serial);
    return serial;
}

void Controller::goToLine(long step) {
    if (cues.empty()) {
        showHint(kNoLinesHint);
        return;
    }
    const double now = platform_.clock.uptime();
    std::optional<double> t = lastShownT;
    if (study.lastSeekT && now - study.lastSeekAt < kSeekMemory)
        t = study.lastSeekT;
    if (!t) {
        showHint(kNoPositionHint);
        return;
    }
    const auto line = step == 0 ? currentLine(cues, starts, *t) : lineAfter(cues, starts, *t, step);
    if (!line) {
        showHint(kNoPositionHint);
        return;
    }
    seekToLine(*line);
}

void Controller::seekToLine(std::size_t index, bool second) {
    if (index >= cues.size())
        return;
    if (!study.offered.seek && study.steering) {
        // What the menu greys out the keys refuse with its hint.
        showHint(study.offered.hint);
        return;
    }
    const TimeMapping m = mapping();
    const Cue* beside =
        second ? secondLineBeside(cues[index], secondCues, secondStarts, secondOffset) : nullptr;
    // A second-track line starts at its own time, through its extra offset.
    const double to =
        beside ? m.playerTimeOfSecond(beside->start) : m.playerTime(cues[index].start);
    // Exactly the start for a first-track line: quick steps go on from that line.
    study.lastSeekT = beside ? m.subtitleTime(to) : cues[index].start;
    study.lastSeekAt = platform_.clock.uptime();
    steer({SteerOrder::Kind::SeekTo, to}, true);
}

void Controller::replayLine() {
    goToLine(0);
}
void Controller::previousLine() {
    goToLine(-1);
}
void Controller::nextLine() {
    goToLine(+1);
}

void Controller::setStudyToggle(const char* key, bool& field, bool on, const char* onHint,
                                const char* offHint) {
    field = on;
    defaults.setBool(key, on);
    showHint(on ? onHint : offHint);
    refreshStatusMenu();
}

void Controller::togglePauseAtLineEnd() {
    if (!study.pauseAtLineEnd && !study.offered.pause) {
        showHint(study.offered.hint); // what the menu greys out the key refuses
        return;
    }
    setStudyToggle("PauseAtLineEnd", study.pauseAtLineEnd, !study.pauseAtLineEnd,
                   study.pauseOnSecondTrack ? "Pausing at the end of each second-track line"
                                            : "Pausing at the end of each line",
                   "No longer pausing at line ends");
    study.armedEnd.reset();
}

void Controller::togglePauseOnSecondTrack() {
    setStudyToggle("PauseOnSecondTrack", study.pauseOnSecondTrack, !study.pauseOnSecondTrack,
                   "Line-end pauses follow the second track",
                   "Line-end pauses follow the first track");
    study.armedEnd.reset();
}

void Controller::togglePauseWhileHovering() {
    setStudyToggle("PauseWhileHovering", study.pauseWhileHovering, !study.pauseWhileHovering,
                   "Pausing while the pointer is over the text",
                   "No longer pausing under the pointer");
}

void Controller::toggleCopyBothTracks() {
    setStudyToggle("CopyBothTracks", study.copyBothTracks, !study.copyBothTracks,
                   "Copying both tracks\u2019 lines", "Copying the first track\u2019s line only");
}

void Controller::toggleCopyEachLine() {
    setStudyToggle("CopyEachLine", study.copyEachLine, !study.copyEachLine,
                   "Copying each new line to the clipboard", "No longer copying each line");
    study.lastCopied.reset();
}

std::string Controller::lineTextAt(double t) const {
    const Cue* first = cueAt(cues, starts, t);
    const Cue* second = study.copyBothTracks && secondShown ? cueOfTrack(*this, true, t) : nullptr;
    // In the order the strip draws them: the second track above the first.
    std::string text = second ? second->text.str() : std::string();
    if (first) {
        if (!text.empty())
            text += "\n";
        text += first->text.str();
    }
    return text;
}

void Controller::copyLine() {
    if (!platform_.clipboard) {
        showHint("No clipboard to copy to");
        return;
    }
    const std::string text = lastShownT ? lineTextAt(*lastShownT) : std::string();
    if (text.empty()) {
        showHint("No line to copy");
        return;
    }
    platform_.clipboard->setText(text);
    showHint("Line copied");
}

void Controller::studyHoverChanged() {
    if (!study.pauseWhileHovering || !study.steering)
        return;
    if (hovering && !study.pausedByHover) {
        const SyncSnapshot snap = sync->snapshot();
        if (!snap.playing || !snap.position)
            return;
        study.pausedByHover = true;
        steer({SteerOrder::Kind::Pause, 0}, false);
    } else if (!hovering && study.pausedByHover) {
        study.pausedByHover = false;
        steer({SteerOrder::Kind::Play, 0}, false);
    }
}

void Controller::followStudy(const SyncSnapshot& snap, std::optional<double> t) {
    if (study.steering) {
        const SteerReport report = study.steering->report();
        const SteerAvailability offered = steerAvailability(report.state);
        if (offered != study.offered) {
            study.offered = offered;
            refreshStatusMenu();
        }
        if (report.finished != study.lastReported) {
            study.lastReported = report.finished;
            const auto told = std::find(study.told.begin(), study.told.end(), report.finished);
            if (told != study.told.end() && !report.message.empty())
                showHint(report.message);
            std::erase_if(study.told, [&](std::uint64_t s) { return s <= report.finished; });
            // A pause that playing no longer reached is armed again if the line still runs.
            if (report.finished == study.armedSerial &&
                report.outcome != SteerReport::Outcome::Done)
                study.armedEnd.reset();
        }
    }
    if (!t)
        return;
    if (study.copyEachLine && platform_.clipboard) {
        const std::string text = lineTextAt(*t);
        if (!text.empty() && text != study.lastCopied) {
            platform_.clipboard->setText(text);
            study.lastCopied = text;
        }
    }
    if (study.linesView && study.linesView->isShown()) {
        refreshLinesRows();
        const auto row = currentLine(cues, starts, *t);
        if (row != study.linesCurrent) {
            study.linesCurrent = row;
            study.linesView->setCurrent(row);
        }
    }
    armLineEndPause(snap, *t);
}

void Controller::armLineEndPause(const SyncSnapshot& snap, double t) {
    if (!study.pauseAtLineEnd || !study.steering || !study.offered.pause)
        return;
    const Cue* line = cueOfTrack(*this, study.pauseOnSecondTrack, t);
    if (!line) {
        study.armedEnd.reset(); // between lines: the next line, or this one replayed, arms anew
        return;
    }
    const TimeMapping m = mapping();
    const double end =
        study.pauseOnSecondTrack ? m.playerTimeOfSecond(line->end) : m.playerTime(line->end);
    if (study.armedEnd && std::fabs(*study.armedEnd - end) < 1e-6)
        return;
    study.armedEnd.reset(); // another line shows (a line right after, or the one before again)
    if (!snap.playing || !snap.position || end - *snap.position > kArmAhead)
        return;
    study.armedEnd = end;
    study.armedSerial = steer({SteerOrder::Kind::PauseAt, end + kPauseMargin}, false);
}

void Controller::openLinesWindow() {
    if (!platform_.makeLinesView) {
        showHint("No list of lines on this desktop");
        return;
    }
    if (!study.linesView) {
        study.linesView = platform_.makeLinesView();
        WeakRef<Controller> self = weak();
        study.linesView->onChosen = [self](std::size_t index, bool second) {
            if (Controller* c = self.get())
                c->seekToLine(index, second);
        };
    }
    refreshLinesRows(true);
    study.linesView->present();
    study.linesCurrent = lastShownT ? currentLine(cues, starts, *lastShownT) : std::nullopt;
    study.linesView->setCurrent(study.linesCurrent);
}

void Controller::refreshLinesRows(bool always) {
    const StudyState::LinesSource source{
        loadTickets, secondLoadTicket, cues.size(), secondCues.size(), offset, scale, secondOffset};
    if (!study.linesView || (!always && source == study.linesSource))
        return;
    study.linesSource = source;
    study.linesView->setRows(lineRows(cues, secondCues, secondStarts, mapping()));
    study.linesCurrent.reset(); // the new rows have no highlight yet
}

} // namespace caplumina
