/*
 * Asks the MPRIS players questions through libdbus and remembers which player is followed.
 * Questions go through call(), which takes the calling thread's connection from connection() and,
 * after the answer, drains the signals that came with it. Those signals update the thread's own
 * state: a name change drops the cached listing, and a Seeked position waits for the next
 * readPlayer(). The remembered choices are shared by all threads under mutex_, while what a
 * ThreadConnection holds is used by its own thread without the lock. awaitNameChange() sleeps on
 * the same connection between questions.
 */
#include "platform/linux/MprisBus.h"

#include "platform/linux/DBusReading.h"
#include "platform/linux/MprisTrackName.h"
#include "sync/TrackTitle.h"

#include <dbus/dbus.h>
#include <poll.h>
#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string_view>

namespace caplumina::mpris {

namespace {

using namespace caplumina::dbus;

constexpr const char* DBusName = "org.freedesktop.DBus";
constexpr std::chrono::seconds ConnectRetryPause{2};
constexpr const char* DBusPath = "/org/freedesktop/DBus";
constexpr const char* Properties = "org.freedesktop.DBus.Properties";

double wallNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Any other error name ends as Failed, including those call() makes up itself when there is no
// connection or the arguments are invalid.
Outcome outcomeOfError(std::string_view name) {
    if (name == DBUS_ERROR_NO_REPLY || name == DBUS_ERROR_TIMEOUT || name == DBUS_ERROR_TIMED_OUT)
        return Outcome::TimedOut;
    if (name == DBUS_ERROR_SERVICE_UNKNOWN || name == DBUS_ERROR_NAME_HAS_NO_OWNER)
        return Outcome::Gone;
    return Outcome::Failed;
}

// Points `it` at the first argument of `reply`; false when it has none.
bool firstArgument(DBusMessage* reply, DBusMessageIter& it) {
    return dbus_message_iter_init(reply, &it) != FALSE;
}

// What is left of one question's allowance for the calls it makes one after
// another: at least 1 ms, so that a late call still gets a limit of its own.
class Deadline {
public:
    explicit Deadline(int ms)
        : end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)) {}
    // The floor also keeps a negative number away from libdbus, where -1 selects its own default
    // timeout. With 300 ms allowed and 320 ms spent, -20 becomes 1.
    int remainingMs() const {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end_ - std::chrono::steady_clock::now())
                              .count();
        return static_cast<int>(std::max<long long>(left, 1));
    }

private:
    // On the steady clock, so setting the system time neither stretches nor cuts the allowance.
    std::chrono::steady_clock::time_point end_;
};

} // namespace

struct MprisBus::Reply {
    MessagePtr message; // none when the question failed
    // Set exactly when message is null.
    std::string errorName;
};

bool readSettlesChoice(const PlayerRead& read) {
    return read.outcome == Outcome::Ok && read.state.playing();
}

MprisBus::MprisBus(std::function<void(const std::string&)> unreachable)
    : unreachable_(std::move(unreachable)) {}

// Takes no lock, so no thread may still be asking. A private connection has to be closed by its
// owner before the last reference is dropped.
MprisBus::~MprisBus() {
    for (const auto& [thread, tc] : connections_) {
        dbus_connection_close(tc.conn);
        dbus_connection_unref(tc.conn);
    }
}

MprisBus::ThreadConnection* MprisBus::connection() {
    static std::once_flag threadsReady;
    std::call_once(threadsReady, [] { dbus_threads_init_default(); });
    const auto self = std::this_thread::get_id();
    {
        std::lock_guard lock(mutex_);
        auto it = connections_.find(self);
        if (it != connections_.end()) {
            // A broken connection is discarded with its whole entry, so the watching flag, the
            // cached names and the kept seeks go too, and the new connection subscribes afresh.
            if (dbus_connection_get_is_connected(it->second.conn))
                return &it->second;
            dbus_connection_close(it->second.conn);
            dbus_connection_unref(it->second.conn);
            connections_.erase(it);
        }
    }
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(mutex_);
        // The pause is shared: after one thread fails to connect, others without a connection also
        // get null at once instead of trying.
        if (now < nextConnectAttempt_)
            return nullptr;
    }
    DBusError error;
    dbus_error_init(&error);
    // Connecting can block, so it happens without mutex_; threads that already have a connection
    // go on meanwhile.
    DBusConnection* conn = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    // Copied out first, because dbus_error_free() releases the message text.
    const std::string why = dbus_error_is_set(&error) && error.message ? error.message : "";
    dbus_error_free(&error);
    if (!conn) {
        bool tell = false;
        {
            std::lock_guard lock(mutex_);
            // Counted from before the attempt: one begun at second 10 that fails at 13 allows the
            // next from 12, that is, at once.
            nextConnectAttempt_ = now + ConnectRetryPause;
            tell = !unreachableTold_;
            unreachableTold_ = true;
        }
        // Called after the lock is released, so that the callback may itself ask this object, for
        // instance for lastChoice(), without a deadlock.
        if (tell && unreachable_)
            unreachable_(why.empty() ? std::string("no session bus") : why);
        return nullptr; // tried again after the pause
    }
    // Connections from dbus_bus_get_private() end the whole process by default when the bus goes
    // away; here a lost bus only makes questions fail.
    dbus_connection_set_exit_on_disconnect(conn, FALSE);
    ThreadConnection tc;
    tc.conn = conn;
    std::lock_guard lock(mutex_);
    unreachableTold_ = false;
    return &connections_.insert_or_assign(self, tc).first->second;
}

void MprisBus::takeSignals(ThreadConnection& tc) {
    while (DBusMessage* m = dbus_connection_pop_message(tc.conn)) {
        if (dbus_message_is_signal(m, DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
            ++tc.namesChanged;
            // Cleared by a listing or a wait, unlike namesChanged, which only grows so that a
            // listing can compare it before and after.
            tc.changeUnseen = true;
            tc.names.reset();
        } else if (dbus_message_is_signal(m, PlayerInterface, "Seeked") &&
                   dbus_message_has_path(m, ObjectPath) && dbus_message_get_sender(m)) {
            DBusMessageIter it;
            if (firstArgument(m, it))
                if (const auto us = numberAt(it)) {
                    // Keyed by the sender's unique name, such as ":1.58", since signals carry that
                    // and not the MPRIS name. Microseconds become seconds, 12345678 giving
                    // 12.345678, and a later seek replaces an unread one.
                    tc.seeked[dbus_message_get_sender(m)] = {*us / 1e6, wallNow()};
                    tc.changeUnseen = true; // read it now
                }
        }
        dbus_message_unref(m);
    }
}

void MprisBus::takeArrived(ThreadConnection& tc) {
    // A timeout of 0 moves whatever the socket has ready and returns without waiting.
    dbus_connection_read_write(tc.conn, 0);
    takeSignals(tc);
}

MprisBus::Reply MprisBus::call(const char* destination, const char* path, const char* interface,
                               const char* method, std::initializer_list<const char*> stringArgs,
                               int timeoutMs) {
    // libdbus treats a malformed name as a programming error in the caller, so it is turned into
    // an ordinary failed reply before a message is built.
    if (!dbus_validate_bus_name(destination, nullptr))
        return {nullptr, DBUS_ERROR_INVALID_ARGS};
    ThreadConnection* tc = connection();
    if (!tc)
        return {nullptr, DBUS_ERROR_DISCONNECTED};
    MessagePtr message(dbus_message_new_method_call(destination, path, interface, method));
    if (!message)
        return {nullptr, DBUS_ERROR_NO_MEMORY};
    for (const char* arg : stringArgs)
        if (!dbus_message_append_args(message.get(), DBUS_TYPE_STRING, &arg, DBUS_TYPE_INVALID))
            return {nullptr, DBUS_ERROR_INVALID_ARGS};
    DBusError error;
    dbus_error_init(&error);
    Reply reply{MessagePtr(dbus_connection_send_with_reply_and_block(tc->conn, message.get(),
                                                                     timeoutMs, &error)),
                {}};
    // An error sent back by the other side also arrives as a null message with its name in error,
    // so a message that is set is a real answer.
    if (!reply.message)
        reply.errorName = error.name ? error.name : DBUS_ERROR_FAILED;
    dbus_error_free(&error);
    // What else arrived meanwhile (the bus's greeting, an answer after its
    // time ran out, the names' signals) must not pile up.
    takeSignals(*tc);
    return reply;
}

bool MprisBus::watchNames(ThreadConnection& tc) {
    if (tc.watching)
        return true;
    // Once the bus has answered this, it tells the connection of every MPRIS
    // name that comes or goes before anything it sends later.
    DBusError error;
    dbus_error_init(&error);
    // Passing an error makes libdbus wait for the bus's reply, which is how a refused match is
    // noticed; watching then stays false and the next call tries again.
    dbus_bus_add_match(tc.conn,
                       "type='signal',sender='org.freedesktop.DBus',"
                       "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
                       "arg0namespace='org.mpris.MediaPlayer2'",
                       &error);
    tc.watching = !dbus_error_is_set(&error);
    dbus_error_free(&error);
    // And of the players' seeks, whose signal says the position exactly.
    if (tc.watching) {
        dbus_error_init(&error);
        // A failure here is not kept: names are still watched, and reads just carry no seekedTo.
        dbus_bus_add_match(tc.conn,
                           "type='signal',interface='org.mpris.MediaPlayer2.Player',"
                           "member='Seeked',path='/org/mpris/MediaPlayer2'",
                           &error);
        dbus_error_free(&error);
    }
    tc.names.reset(); // listed before the bus told of changes
    return tc.watching;
}

std::optional<std::vector<std::string>> MprisBus::playerBusNames(int timeoutMs) {
    ThreadConnection* tc = connection();
    if (!tc)
        return std::nullopt;
    // Signals already sent are taken in before the cache is looked at, so a name change waiting in
    // the socket drops the old listing first. Without a watch nothing would drop it, so the bus is
    // asked each time.
    if (watchNames(*tc)) {
        takeArrived(*tc);
        if (tc->names)
            return tc->names;
    }
    return listPlayerBusNames(*tc, timeoutMs);
}

std::optional<std::vector<std::string>> MprisBus::listPlayerBusNames(ThreadConnection& tc,
                                                                     int timeoutMs) {
    // call() takes in signals itself, so the count can move during the question: 4 before and 5
    // after means the list is returned but not cached.
    const unsigned long long changesBefore = tc.namesChanged;
    // Cleared before asking, not after, so that a change arriving during the call still ends the
    // next wait.
    tc.changeUnseen = false;
    const Reply reply = call(DBusName, DBusPath, DBusName, "ListNames", {}, timeoutMs);
    DBusMessageIter it;
    // None means the bus gave no usable list; an empty vector means it answered and there are no
    // players.
    if (!reply.message || !firstArgument(reply.message.get(), it) ||
        dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY)
        return std::nullopt;
    std::vector<std::string> names;
    DBusMessageIter each;
    dbus_message_iter_recurse(&it, &each);
    for (; dbus_message_iter_get_arg_type(&each) == DBUS_TYPE_STRING;
         dbus_message_iter_next(&each)) {
        std::string name = stringAt(each);
        if (identityOfBusName(name))
            names.push_back(std::move(name));
    }
    // A change that arrived with the answer may have come after it: the
    // listing stands only when none did.
    if (tc.watching && tc.namesChanged == changesBefore)
        tc.names = names;
    return names;
}

PlayerRead MprisBus::readPlayer(const std::string& busName, int timeoutMs) {
    const double before = wallNow();
    const Reply reply = call(busName.c_str(), ObjectPath, Properties, "GetAll",
                             {PlayerInterface}, timeoutMs);
    const double after = wallNow();
    PlayerRead read;
    if (!reply.message) {
        read.outcome = outcomeOfError(reply.errorName);
        return read;
    }
    DBusMessageIter props;
    if (!firstArgument(reply.message.get(), props))
        return read; // Failed: not the answer GetAll gives
    PlayerState& s = read.state;
    // The player took its reading somewhere between the two times, so the middle is wrong by at
    // most half the round trip: asked at 100.00 and answered at 100.04 gives 100.02.
    s.readAtWallClock = (before + after) / 2;
    if (const char* sender = dbus_message_get_sender(reply.message.get()))
        if (ThreadConnection* tc = connection()) {
            // The answer's sender is the unique name too, so it finds the seek heard from the same
            // connection, including one that call() took in just now.
            if (const auto it = tc->seeked.find(sender); it != tc->seeked.end()) {
                s.seekedTo = it->second.first;
                s.seekedAtWallClock = it->second.second;
                // Handed out once; a later read must not present an old seek as new.
                tc->seeked.erase(it);
            }
        }
    std::string title, url;
    int metadataEntries = 0;
    // Keys that are missing leave the defaults: no position, a rate of 1 and an empty status.
    forEachEntry(props, [&](std::string_view key, DBusMessageIter value) {
        if (key == "PlaybackStatus")
            s.playbackStatus = stringAt(value);
        else if (key == "Position") {
            if (const auto us = numberAt(value))
                s.position = *us / 1e6;
        } else if (key == "Rate") {
            if (const auto r = numberAt(value))
                s.rate = *r;
        } else if (key == "Metadata") {
            metadataEntries = forEachEntry(value, [&](std::string_view k, DBusMessageIter v) {
                if (k == "xesam:title")
                    title = stringAt(v);
                else if (k == "xesam:url")
                    url = stringAt(v);
            });
        }
    });
    // Worked out after the loop, because title and url may come in either order.
    s.title = boundedTitle(trackName(title, url));
    // A stopped player, or one without metadata, has no current item.
    s.hasTrack = metadataEntries > 0 && s.playbackStatus != "Stopped";
    read.outcome = Outcome::Ok;
    return read;
}

// Leaves a pending Seeked position in place for the next readPlayer().
std::optional<std::pair<double, double>> MprisBus::readPosition(const std::string& busName,
                                                                int timeoutMs) {
    const double before = wallNow();
    const Reply reply = call(busName.c_str(), ObjectPath, Properties, "Get",
                             {PlayerInterface, "Position"}, timeoutMs);
    const double after = wallNow();
    DBusMessageIter it;
    if (!reply.message || !firstArgument(reply.message.get(), it))
        return std::nullopt;
    const auto us = numberAt(it);
    if (!us)
        return std::nullopt;
    return std::pair{*us / 1e6, (before + after) / 2};
}

std::optional<bool> MprisBus::readFullscreen(const std::string& busName, int timeoutMs) {
    const Reply reply = call(busName.c_str(), ObjectPath, Properties, "Get",
                             {"org.mpris.MediaPlayer2", "Fullscreen"}, timeoutMs);
    DBusMessageIter it;
    if (!reply.message || !firstArgument(reply.message.get(), it))
        return std::nullopt;
    // Get wraps its value in a variant, which has to be opened before the type can be checked.
    it = unwrapped(it);
    if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_BOOLEAN)
        return std::nullopt;
    // libdbus writes a 32-bit dbus_bool_t, so a plain bool would be too small to receive it.
    dbus_bool_t value = FALSE;
    dbus_message_iter_get_basic(&it, &value);
    return value != FALSE;
}

std::optional<int> MprisBus::processIdentifier(const std::string& busName, int timeoutMs) {
    // Answered by the bus itself, so a player that hangs does not hold this up.
    const Reply reply = call(DBusName, DBusPath, DBusName, "GetConnectionUnixProcessID",
                             {busName.c_str()}, timeoutMs);
    DBusMessageIter it;
    if (!reply.message || !firstArgument(reply.message.get(), it))
        return std::nullopt;
    const auto pid = numberAt(it);
    if (!pid || *pid <= 0)
        return std::nullopt;
    return static_cast<int>(*pid);
}

Choice MprisBus::choose(const std::string& identity, int timeoutMs) {
    // One allowance covers the listing and the status questions: of 300 ms, a listing that takes
    // 50 leaves 250 for the first player.
    const Deadline deadline(timeoutMs);

    Choice choice;
    const auto names = playerBusNames(deadline.remainingMs());
    if (!names) {
        choice.outcome = Outcome::Failed;
        return choice;
    }
    std::vector<PlayerOnBus> players;
    for (const auto& n : *names)
        if (busNameMatches(n, identity))
            players.push_back({n, false});
    // One named player is chosen whatever it does; otherwise the statuses decide.
    if (players.size() > 1 || (identity == AnyPlayer && !players.empty())) {
        for (auto& p : players) {
            const Reply reply = call(p.busName.c_str(), ObjectPath, Properties, "Get",
                                     {PlayerInterface, "PlaybackStatus"}, deadline.remainingMs());
            DBusMessageIter it;
            // A player that answers with an error stays a candidate as not playing; only a timeout
            // ends the choosing.
            if (reply.message && firstArgument(reply.message.get(), it))
                p.playing = stringAt(it) == "Playing";
            else if (!reply.message && outcomeOfError(reply.errorName) == Outcome::TimedOut) {
                // Returns before previous_ is touched, so a slow player does not make the earlier
                // choice forgotten.
                choice.outcome = Outcome::TimedOut;
                return choice;
            }
        }
    }

    // Locked only once the questions are over: call() reaches connection(), which locks the same
    // non-recursive mutex.
    std::lock_guard lock(mutex_);
    std::optional<std::string> previous;
    if (auto it = previous_.find(identity); it != previous_.end())
        previous = it->second;
    choice.outcome = Outcome::Ok;
    choice.busName = choosePlayer(players, identity, previous);
    // With nobody chosen both memories keep their values, so lastChoice() can name a player that
    // has left.
    if (choice.busName) {
        previous_[identity] = *choice.busName;
        lastChoice_ = choice.busName;
    }
    return choice;
}

ChosenRead MprisBus::readChosen(const std::string& identity, int timeoutMs) {
    const Deadline deadline(timeoutMs);

    const std::optional<std::string> previous = previousChoice(identity);
    std::optional<PlayerRead> earlier;
    if (previous) {
        earlier = readPlayer(*previous, deadline.remainingMs());
        // A paused player does not settle it, since another one may be playing by now; then the
        // full choice follows with the time that is left.
        if (readSettlesChoice(*earlier)) {
            std::lock_guard lock(mutex_);
            // Another identity may have been chosen since, so the last choice is set again even on
            // this short path.
            lastChoice_ = previous;
            return {{Outcome::Ok, previous}, earlier};
        }
    }
    ChosenRead result{choose(identity, deadline.remainingMs()), std::nullopt};
    if (result.choice.outcome != Outcome::Ok || !result.choice.busName)
        return result;
    // The same player, now paused: its read of a moment ago is the answer.
    if (earlier && earlier->outcome == Outcome::Ok && result.choice.busName == previous)
        result.read = earlier;
    else
        result.read = readPlayer(*result.choice.busName, deadline.remainingMs());
    return result;
}

NameWait MprisBus::awaitNameChange(double seconds, int wakeFd) {
    using Clock = std::chrono::steady_clock;
    // Taken before connecting and subscribing, so the time they need counts towards the pause.
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(seconds));
    ThreadConnection* tc = connection();
    if (!tc || !watchNames(*tc))
        return NameWait::CannotWatch;
    int busFd = -1;
    if (!dbus_connection_get_unix_fd(tc->conn, &busFd))
        return NameWait::CannotWatch;
    for (;;) {
        // Must come before poll(): an earlier call may have moved signals from the socket into
        // libdbus's queue, where poll() cannot see them and would sleep on.
        takeArrived(*tc);
        if (tc->changeUnseen) {
            tc->changeUnseen = false;
            return NameWait::Changed;
        }
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return NameWait::Elapsed;
        // Whole milliseconds rounded up: a pause cut short would read a
        // player just before the step it was meant to follow.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        pollfd fds[2] = {{busFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        // Other traffic, a timeout or an interrupting signal just goes round the loop, where the
        // time left is worked out anew.
        const int ready = ::poll(fds, wakeFd >= 0 ? 2 : 1, static_cast<int>(ms));
        // The descriptor is not read here; the caller has to empty it, or the next wait ends at
        // once.
        if (ready > 0 && wakeFd >= 0 && (fds[1].revents & POLLIN))
            return NameWait::Woken;
        if (ready > 0 && (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)))
            return NameWait::CannotWatch; // the connection is gone: made anew on the next question
    }
}

// Locks mutex_ itself, so choose(), which already holds it, looks in previous_ directly.
std::optional<std::string> MprisBus::previousChoice(const std::string& identity) const {
    std::lock_guard lock(mutex_);
    if (auto it = previous_.find(identity); it != previous_.end())
        return it->second;
    return std::nullopt;
}

std::optional<std::string> MprisBus::lastChoice() const {
    std::lock_guard lock(mutex_);
    return lastChoice_;
}

} // namespace caplumina::mpris
