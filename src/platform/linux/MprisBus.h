#pragma once
// Blocking questions to the MPRIS players on the session bus, callable from any
// thread: each calling thread gets a private bus connection of its own, so the
// poller's thread never shares a connection with the Qt main thread. The
// questions go through libdbus on the calling thread itself: no hand-over to
// Qt's D-Bus thread and back for each one, which cost more than the question
// (the poll asks ten times a second).
//
// Each thread's connection has the bus tell it of every MPRIS name that comes
// or goes (NameOwnerChanged), so its last listing of the players stands until
// one does, without asking the bus again: with no player, the poll, the
// full-screen check and the player menu ask the bus nothing. A thread that
// pauses in awaitNameChange() between its questions has its pause end when a
// name comes or goes, so a player that appears is read at once.
//
// It also remembers which player it chose last, so that the poller, the
// running-applications lookup and the consent check, sharing one MprisBus,
// follow the same player (see choosePlayer()).

#include "platform/linux/MprisPlayerChoice.h"

#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct DBusConnection;

namespace caplumina::mpris {

/// How a question to the bus ended.
enum class Outcome {
    Ok,
    Gone,     // the player (or the bus name) is not on the bus
    Failed,   // the bus is unreachable or the player answered with an error
    TimedOut, // no answer within the time allowed
};

/// What a player publishes on org.mpris.MediaPlayer2.Player.
struct PlayerState {
    std::string playbackStatus;     // "Playing", "Paused" or "Stopped"
    std::optional<double> position; // seconds; none when not readable
    double rate = 1.0;              // "Rate", 1 when not given
    bool hasTrack = false;          // a current item is loaded
    std::string title;              // trackName() of the Metadata, bounded (TrackTitle.h)
    double readAtWallClock = 0;     // wall-clock seconds, mid of the read
    /// The exact position (seconds) the player last said in a Seeked signal,
    /// heard since the thread's previous read of it, and the wall clock when
    /// it came: some players send one at every pause and play while their
    /// Position is coarser (Firefox's whole seconds).
    std::optional<double> seekedTo;
    double seekedAtWallClock = 0;
    bool playing() const { return playbackStatus == "Playing"; }
};

struct PlayerRead {
    Outcome outcome = Outcome::Failed;
    PlayerState state;
};

/// The outcome of choosing: the bus answered, and which player counts (if any).
struct Choice {
    Outcome outcome = Outcome::Failed;
    std::optional<std::string> busName;
};

/// A choice and the read of the player chosen (none when none was read).
struct ChosenRead {
    Choice choice;
    std::optional<PlayerRead> read;
};

/// How awaitNameChange() ended.
enum class NameWait {
    Changed,    // an MPRIS name came or went since the thread's last listing, or a
                // player seeked (its next read carries the position it said)
    Woken,      // the wake-up descriptor became readable
    Elapsed,    // the time ran out with no change
    CannotWatch // the bus does not tell of names (the caller sleeps instead)
};

/// Whether a read of the player chosen last settles the choice without asking
/// the bus who else is there: choosePlayer() keeps the previous player while
/// it plays, whatever else is on the bus.
bool readSettlesChoice(const PlayerRead& read);

class MprisBus {
public:
    /// `unreachable` hears once why the session bus cannot be reached (again
    /// after the bus was reached since); it may run on any asking thread.
    explicit MprisBus(std::function<void(const std::string&)> unreachable = {});
    ~MprisBus();
    MprisBus(const MprisBus&) = delete;
    MprisBus& operator=(const MprisBus&) = delete;

    /// Bus names of all MPRIS players on the bus, or none when the bus does not answer.
    /// The calling thread's last listing while no MPRIS name came or went since.
    std::optional<std::vector<std::string>> playerBusNames(int timeoutMs);
    /// The player's state, read in one GetAll call.
    PlayerRead readPlayer(const std::string& busName, int timeoutMs);
    /// Only the position (seconds) and the wall clock at the middle of the
    /// read, for reading it often; none when the player does not answer with one.
    std::optional<std::pair<double, double>> readPosition(const std::string& busName,
                                                          int timeoutMs);
    /// The player's Fullscreen (org.mpris.MediaPlayer2), none when it
    /// publishes none or does not answer.
    std::optional<bool> readFullscreen(const std::string& busName, int timeoutMs);
    /// The process id of the connection that owns `busName`.
    std::optional<int> processIdentifier(const std::string& busName, int timeoutMs);
    /// Applies choosePlayer() to the players now on the bus and remembers the result.
    /// Reads each player's status only when that can change the choice.
    Choice choose(const std::string& identity, int timeoutMs);
    /// choose(), then readPlayer() of the player chosen, with the same answers;
    /// while the player chosen last plays, in a single question to it.
    ChosenRead readChosen(const std::string& identity, int timeoutMs);
    /// Waits up to `seconds` for an MPRIS name to come or go, or for `wakeFd`
    /// (when not -1) to become readable.
    NameWait awaitNameChange(double seconds, int wakeFd);
    /// The bus name chosen last for any identity, for showing which player is followed.
    std::optional<std::string> lastChoice() const;

private:
    struct Reply;
    /// A thread's connection and what it learnt from the bus's signals; used
    /// by that thread alone.
    struct ThreadConnection {
        DBusConnection* conn = nullptr;
        bool watching = false; // the bus sends it NameOwnerChanged for MPRIS names
        unsigned long long namesChanged = 0; // NameOwnerChanged signals seen
        bool changeUnseen = false; // one came since the last listing or wait
        std::optional<std::vector<std::string>> names; // listed after the last change
        // The last Seeked of each player (by unique name) not yet read with
        // it: the position and the wall clock when it was taken in.
        std::map<std::string, std::pair<double, double>> seeked;
    };
    /// This thread's connection, made on first use and again after a disconnect.
    ThreadConnection* connection();
    /// Has the bus tell the connection of MPRIS names that come or go (once);
    /// false when it does not.
    static bool watchNames(ThreadConnection& tc);
    /// Handles what arrived besides answers: counts the name changes, drops the rest.
    static void takeSignals(ThreadConnection& tc);
    /// Reads what the bus sent so far without waiting, then takeSignals().
    static void takeArrived(ThreadConnection& tc);
    std::optional<std::vector<std::string>> listPlayerBusNames(ThreadConnection& tc,
                                                               int timeoutMs);
    Reply call(const char* destination, const char* path, const char* interface,
               const char* method, std::initializer_list<const char*> stringArgs, int timeoutMs);
    std::optional<std::string> previousChoice(const std::string& identity) const;

    mutable std::mutex mutex_; // guards the maps and lastChoice_
    std::map<std::thread::id, ThreadConnection> connections_; // private connection per thread
    std::map<std::string, std::string> previous_;    // identity -> last chosen bus name
    std::optional<std::string> lastChoice_;
    std::function<void(const std::string&)> unreachable_;
    bool unreachableTold_ = false;
    // Without a bus, connecting is tried again only after a pause (it may
    // start a program to find the bus), however often the threads ask.
    std::chrono::steady_clock::time_point nextConnectAttempt_{};
};

} // namespace caplumina::mpris
