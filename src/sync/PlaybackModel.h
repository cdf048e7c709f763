#pragma once
// Where a media player's playback stands between its readings, from what an
// MPRIS player reports: a position that may advance in steps (every 0.1 s,
// 0.5 s, a whole second), a rate, a status, and signals when it seeks or
// changes status or rate.
//
// A reported position is a lower bound of the truth at the moment it is
// first seen changed: the player may have stepped a little earlier, or
// report a value some time old, but never one ahead. So the model anchors
// when the position changes, moves forward at the player's rate between
// readings, only ever moves forward to meet a higher bound, and lets go of
// its lead slowly (0.3 % of the time played), so that a player whose clock
// runs a little slow is followed without a jump back; when none of the last
// eight steps came within 30 ms of it (or half a step, or half the playback
// between two readings when they are closer), it runs 20 % slower until one
// does (a reading that was ahead once is not held forever, and the position
// shown never goes back for it). A position held for
// longer than one of the player's steps (1.5 steps, at least 1 s) means the
// player stalled; a large jump either way (a seek nobody signalled: for a
// position in steps under 50 ms, anything from 0.25 s), a pause,
// a new status or rate, and a seek signal re-anchor at once.
//
// Two kinds of player report something else. A continuous position (it
// moves at every reading, or in steps finer than 50 ms) scatters around
// the truth rather than below it: mpv's is the time of the video frame it
// shows, which it reaches up to a frame before the sound. So it is fitted,
// not bounded: the line at the player's rate through the median of the last
// eleven readings, met by running slower when it lies below the model (the
// position shown never steps back for it). A stepping position that is the
// time of the video frame shown (PlayerSample::showsFrames: mpv's, of a video
// at a low frame rate) is the time of the frame nearest the sound: its bound
// is half a step below it (given up at once when the step is first learned).
//
// It also says when the next reading tells most (nextReadAt()): a player
// whose position moves at every reading needs a reading only now and then
// (for events the reader cannot hear otherwise); a stepping position is
// read just after a predicted step, where its lower bound is tight, not at
// a fixed pace; the step's size and timing are learned from a few quick
// readings after each anchor.
//
// No clock inside: every call says when it happened, in seconds of any
// monotonic clock.

#include "platform/PlayerSample.h"

#include <array>
#include <optional>

namespace caplumina {

/// The model's position as a line: `position` at `at`, moving at `rate`
/// (0 while paused or stalled).
struct PlaybackLine {
    double position = 0;
    double at = 0;
    double rate = 0;
    double positionAt(double now) const { return position + rate * (now - at); }
    bool operator==(const PlaybackLine&) const = default;
};

class PlaybackModel {
public:
    /// A regular reading at `at` (a poll, or a periodic read).
    void observe(const PlayerSample& sample, double at);
    /// The player said its position moved or its status or rate changed
    /// (Seeked, PlaybackStatus, Rate) and `sample` is what it reports now:
    /// taken as it is.
    void reanchor(const PlayerSample& sample, double at);
    /// The player said its exact position at `at` (MPRIS Seeked, which some
    /// players send at every seek, pause and play while their Position is
    /// coarser: Firefox's whole seconds). Paused, or while playing more
    /// than 0.15 s off the model, an anchor at once (closer, while playing,
    /// no news, VLC says its own clock's corrections this way, but for a
    /// bound where the readings are whole seconds); a new status
    /// read after it (a pause heard since the last reading that still
    /// played, give or take 0.1 s; a play since the last paused reading)
    /// starts from it rather than from the reading, while the readings
    /// agree (at or below it by less than a second).
    void exactAt(double position, double at);
    /// Forgets everything (another player, no current item).
    void reset() { *this = PlaybackModel(); }

    bool known() const { return known_; }
    /// The line the position follows; only meaningful when known().
    PlaybackLine line() const;
    /// The position at `now`, none before the first reading.
    std::optional<double> position(double now) const;
    bool playing() const { return playing_; }
    /// The reported position stopped moving while playing.
    bool stalled() const { return stalled_; }
    /// The player's positions fall on whole seconds.
    bool wholeSeconds() const { return wholeSeconds_; }
    /// Seconds between the player's position steps, as learned (1 s until known).
    double stepInterval() const;
    /// How long an unchanged position may last before the player counts as stalled.
    double stallAfter() const;
    /// When to read next, at most `longest` seconds after the last reading:
    /// soon while the steps are being learned or a step came late, just after
    /// a predicted step of a stepping position, `longest` after the last
    /// reading for a continuous position and while paused or stalled.
    double nextReadAt(double longest) const;
    /// The position moved at every reading while its steps were learned, or
    /// steps finer than 50 ms (mpv's frames at 1.5x): read only now and then.
    bool continuous() const;
    /// Playback seconds between the position's steps, as learned (0 until
    /// known; a continuous position's is the smallest move seen).
    double learnedStep() const { return wholeSeconds_ ? 1.0 : step_; }

private:
    void anchor(const PlayerSample& sample, double at);
    // The exact position said after `heardAfter`, carried to `at`, in place of
    // a reading `reported` that agrees with it.
    void takeExact(double reported, double heardAfter, double at);
    void learnStep(double position, double previousRead, double at);
    void changeRate(const PlayerSample& sample, double at, double changedAt);
    double jumpThreshold() const; // a position this far from the model's is a jump
    bool unsupportedLead(double lag);
    void learnEdge(double previousRead, double at, double moved);
    double predictedEdgeBefore(double at) const;
    double frameShift() const; // how far a stepping frame clock's readings lie above a bound
    void fit(double position, double at);
    bool fineSteps() const; // moves of under 50 ms seen: a continuous position, fitted

    bool known_ = false;
    bool playing_ = false;
    bool stalled_ = false;
    double rate_ = 1;
    double base_ = 0; // the position at baseAt_
    double baseAt_ = 0;
    double lastRaw_ = 0;                // the reported position last seen
    double lastChangeAt_ = 0;           // when it was first seen
    double lastReadAt_ = 0;             // the last reading, of any kind
    double playingReadAt_ = -1e300;     // the last reading that said playing
    std::optional<double> exact_;       // the player's last exact position (Seeked)
    double exactAt_ = 0;                // when it was said
    std::array<double, 3> intervals_{}; // playback seconds between the last changes
    int learned_ = 0;                   // how many of them are filled
    int wholeRun_ = 0;                  // changes in a row that landed on whole seconds
    bool wholeSeconds_ = false;
    bool firstSinceAnchor_ = true; // the next change is the first since an anchor
    std::array<double, 8> lags_{}; // how far the last changed readings lay below the model
    int lagsKnown_ = 0;
    double readInterval_ = 0; // seconds between readings, smoothed
    double slowdown_ = 0;     // share of the rate given up for a lead no reading supports

    // A continuous position's last readings since the anchor, each as the
    // position it puts at the anchor's time: the line goes through their median.
    std::array<double, 11> fitted_{};
    int fittedKnown_ = 0;
    double fitFrom_ = 0;       // when the anchor was taken
    bool showsFrames_ = false; // the position is the time of the video frame shown

    // For the read schedule.
    double step_ = 0;            // playback seconds per step, smoothed; 0 until learned
    int stepsLearned_ = 0;       // step sizes seen since reset()
    bool steppedUnseen_ = false; // some quick reading saw no change while learning
    bool continuous_ = false;
    bool edgeKnown_ = false; // edgeAt_ holds for lastRaw_
    double edgeAt_ = 0;      // when the position stepped to lastRaw_, estimated
    int sinceBracket_ = 0;   // steps read after since one was read around
};

} // namespace caplumina
