/*
 * Reads the state of one MPRIS player and sends it commands through blocking D-Bus calls on a
 * private session connection. read() settles which player is meant and keeps its bus name after a
 * successful answer; execute() sends to that kept name, so a read has to succeed before a command
 * can go out. Both obtain the connection from connection(), which replaces a lost one, and both
 * wait in callAndWait(), which turns D-Bus errors into a PlayerReply.
 */
#include "platform/linux/MprisPlayerControl.h"

#include "platform/linux/DBusReading.h"
#include "platform/linux/MprisBus.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <dbus/dbus.h>
#include <memory>
#include <string_view>

namespace caplumina {

namespace {

using namespace dbus;

constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// Rounds up and keeps the result within 1 ms to 10 minutes: 0.25 s gives 250, 0.0004 s gives 1. A
// negative timeout must not reach libdbus, which reads -1 as its own default.
int milliseconds(double seconds) {
    return static_cast<int>(std::clamp(std::ceil(seconds * 1000), 1.0, 600000.0));
}

PlayerReply replyOfError(std::string_view name) {
    if (name == DBUS_ERROR_NO_REPLY || name == DBUS_ERROR_TIMEOUT || name == DBUS_ERROR_TIMED_OUT)
        return PlayerReply::TimedOut;
    // Both errors mean that nobody owns the addressed bus name, as when the player has quit since
    // it was chosen.
    if (name == DBUS_ERROR_SERVICE_UNKNOWN || name == DBUS_ERROR_NAME_HAS_NO_OWNER)
        return PlayerReply::NoPlayer;
    return PlayerReply::Failed;
}

// Sends `message` and waits for the answer; the answer, or none with the error's outcome.
std::pair<MessagePtr, PlayerReply> callAndWait(DBusConnection* conn, DBusMessage* message,
                                               double timeoutSeconds) {
    DBusError error;
    dbus_error_init(&error);
    MessagePtr reply(dbus_connection_send_with_reply_and_block(
        conn, message, milliseconds(timeoutSeconds), &error));
    PlayerReply outcome = PlayerReply::Ok;
    // error.name belongs to the error, so it has to be evaluated before dbus_error_free() releases
    // it.
    if (!reply)
        outcome = replyOfError(error.name ? error.name : DBUS_ERROR_FAILED);
    dbus_error_free(&error);
    // Signals and late answers must not pile up on a connection that only asks.
    while (DBusMessage* m = dbus_connection_pop_message(conn))
        dbus_message_unref(m);
    return {std::move(reply), outcome};
}

} // namespace

MprisPlayerControl::MprisPlayerControl(mpris::MprisBus& bus, const std::string& identity)
    : bus_(bus), identity_(identity) {}

MprisPlayerControl::~MprisPlayerControl() {
    if (conn_) {
        // A private connection must be closed explicitly before its last reference is dropped;
        // libdbus does not do it on unref.
        dbus_connection_close(conn_);
        dbus_connection_unref(conn_);
    }
}

DBusConnection* MprisPlayerControl::connection() {
    // The cached connection is reused only while it is connected. A lost one is closed and
    // replaced, and if the bus cannot be reached conn_ stays null, so the next call tries again.
    if (conn_ && dbus_connection_get_is_connected(conn_))
        return conn_;
    if (conn_) {
        dbus_connection_close(conn_);
        dbus_connection_unref(conn_);
        conn_ = nullptr;
    }
    dbus_threads_init_default();
    DBusError error;
    dbus_error_init(&error);
    conn_ = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    dbus_error_free(&error);
    // Connections from dbus_bus_get_private() end the whole process on disconnect by default;
    // switched off, losing the bus only makes calls fail until a new connection is made.
    if (conn_)
        dbus_connection_set_exit_on_disconnect(conn_, FALSE);
    return conn_;
}

PlayerReply MprisPlayerControl::read(SteerableState& state, double timeoutSeconds) {
    std::optional<std::string> name = bus_.lastChoice();
    if (!name)
        name = bus_.choose(identity_, milliseconds(timeoutSeconds)).busName;
    // The name is checked first because libdbus treats a malformed bus name as a programming error
    // of the caller, not as an ordinary failure.
    if (!name || !dbus_validate_bus_name(name->c_str(), nullptr))
        return PlayerReply::NoPlayer;
    DBusConnection* conn = connection();
    if (!conn)
        return PlayerReply::Failed;
    MessagePtr message(
        dbus_message_new_method_call(name->c_str(), mpris::ObjectPath, kProperties, "GetAll"));
    const char* interface = mpris::PlayerInterface;
    if (!message ||
        !dbus_message_append_args(message.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_INVALID))
        return PlayerReply::Failed;
    const auto [reply, outcome] = callAndWait(conn, message.get(), timeoutSeconds);
    if (!reply)
        return outcome;
    DBusMessageIter props;
    if (!dbus_message_iter_init(reply.get(), &props))
        return PlayerReply::Failed;
    // Reset only once an answer is there: every earlier return leaves the caller's state
    // untouched, and a property the player omits keeps its default instead of an old value.
    state = SteerableState{};
    forEachEntry(props, [&state](std::string_view key, DBusMessageIter value) {
        if (key == "CanControl")
            state.canControl = boolAt(value);
        else if (key == "CanSeek")
            state.canSeek = boolAt(value);
        else if (key == "CanPause")
            state.canPause = boolAt(value);
        else if (key == "CanPlay")
            state.canPlay = boolAt(value);
        else if (key == "PlaybackStatus")
            state.playing = stringAt(value) == "Playing";
        else if (key == "Position") {
            // MPRIS counts positions in microseconds: 12500000 becomes 12.5 s.
            if (const auto us = numberAt(value))
                state.position = *us / 1e6;
        } else if (key == "Rate") {
            if (const auto r = numberAt(value))
                state.rate = *r;
        } else if (key == "Metadata") {
            forEachEntry(value, [&state](std::string_view k, DBusMessageIter v) {
                if (k == "mpris:trackid")
                    state.trackId = stringAt(v);
            });
        }
    });
    state.positionIsShownFrame = mpris::positionIsShownFrame(*name);
    // Kept only after a successful read, so that execute() steers the player whose state the
    // caller has seen, even if the bus's last choice changes in between.
    busName_ = *name;
    return PlayerReply::Ok;
}

PlayerReply MprisPlayerControl::execute(const PlayerCommand& command, double timeoutSeconds) {
    if (busName_.empty())
        return PlayerReply::NoPlayer;
    DBusConnection* conn = connection();
    if (!conn)
        return PlayerReply::Failed;
    const char* method = "Pause";
    switch (command.kind) {
    case PlayerCommand::Kind::SetPosition:
        method = "SetPosition";
        break;
    case PlayerCommand::Kind::Seek:
        method = "Seek";
        break;
    case PlayerCommand::Kind::Pause:
        method = "Pause";
        break;
    case PlayerCommand::Kind::Play:
        method = "Play";
        break;
    }
    MessagePtr message(dbus_message_new_method_call(busName_.c_str(), mpris::ObjectPath,
                                                    mpris::PlayerInterface, method));
    if (!message)
        return PlayerReply::Failed;
    // Rounding avoids losing a microsecond where the product falls just below a whole number. The
    // sign is kept: a Seek by -5 s goes out as -5000000, since Seek takes an offset and
    // SetPosition an absolute position.
    const auto micros = static_cast<dbus_int64_t>(std::llround(command.seconds * 1e6));
    bool appended = true;
    if (command.kind == PlayerCommand::Kind::SetPosition) {
        // A track id travels as a D-Bus object path, and libdbus does not accept a malformed one
        // as an argument. An empty id fails here too, before anything is sent.
        if (!dbus_validate_path(command.trackId.c_str(), nullptr))
            return PlayerReply::Failed;
        const char* track = command.trackId.c_str();
        appended = dbus_message_append_args(message.get(), DBUS_TYPE_OBJECT_PATH, &track,
                                            DBUS_TYPE_INT64, &micros, DBUS_TYPE_INVALID);
    } else if (command.kind == PlayerCommand::Kind::Seek) {
        appended =
            dbus_message_append_args(message.get(), DBUS_TYPE_INT64, &micros, DBUS_TYPE_INVALID);
    }
    if (!appended)
        return PlayerReply::Failed;
    // The methods return no values, so only the outcome counts; the reply message is released with
    // the temporary pair.
    return callAndWait(conn, message.get(), timeoutSeconds).second;
}

} // namespace caplumina
