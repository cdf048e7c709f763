#include "platform/linux/MprisPlayerControl.h"

#include "platform/linux/MprisBus.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <dbus/dbus.h>
#include <memory>
#include <string_view>

namespace caplumina {

namespace {

constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

struct MessageUnref {
    void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using MessagePtr = std::unique_ptr<DBusMessage, MessageUnref>;

int milliseconds(double seconds) {
    return static_cast<int>(std::clamp(std::ceil(seconds * 1000), 1.0, 600000.0));
}

PlayerReply replyOfError(std::string_view name) {
    if (name == DBUS_ERROR_NO_REPLY || name == DBUS_ERROR_TIMEOUT || name == DBUS_ERROR_TIMED_OUT)
        return PlayerReply::TimedOut;
    if (name == DBUS_ERROR_SERVICE_UNKNOWN || name == DBUS_ERROR_NAME_HAS_NO_OWNER)
        return PlayerReply::NoPlayer;
    return PlayerReply::Failed;
}

DBusMessageIter unwrapped(DBusMessageIter it) {
    while (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT) {
        DBusMessageIter inner;
        dbus_message_iter_recurse(&it, &inner);
        it = inner;
    }
    return it;
}

std::optional<double> numberAt(DBusMessageIter it) {
    it = unwrapped(it);
    DBusBasicValue v;
    switch (dbus_message_iter_get_arg_type(&it)) {
    case DBUS_TYPE_INT32:
        dbus_message_iter_get_basic(&it, &v);
        return v.i32;
    case DBUS_TYPE_UINT32:
        dbus_message_iter_get_basic(&it, &v);
        return v.u32;
    case DBUS_TYPE_INT64:
        dbus_message_iter_get_basic(&it, &v);
        return static_cast<double>(v.i64);
    case DBUS_TYPE_UINT64:
        dbus_message_iter_get_basic(&it, &v);
        return static_cast<double>(v.u64);
    case DBUS_TYPE_DOUBLE:
        dbus_message_iter_get_basic(&it, &v);
        return v.dbl;
    default:
        return std::nullopt;
    }
}

bool boolAt(DBusMessageIter it) {
    it = unwrapped(it);
    if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_BOOLEAN)
        return false;
    dbus_bool_t b = FALSE;
    dbus_message_iter_get_basic(&it, &b);
    return b != FALSE;
}

std::string stringAt(DBusMessageIter it) {
    it = unwrapped(it);
    const int type = dbus_message_iter_get_arg_type(&it);
    if (type != DBUS_TYPE_STRING && type != DBUS_TYPE_OBJECT_PATH)
        return {};
    const char* s = nullptr;
    dbus_message_iter_get_basic(&it, &s);
    return s ? s : "";
}

template <class Each> void forEachEntry(DBusMessageIter it, Each each) {
    it = unwrapped(it);
    if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY ||
        dbus_message_iter_get_element_type(&it) != DBUS_TYPE_DICT_ENTRY)
        return;
    DBusMessageIter entries;
    dbus_message_iter_recurse(&it, &entries);
    for (; dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&entries)) {
        DBusMessageIter entry;
        dbus_message_iter_recurse(&entries, &entry);
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING)
            continue;
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        dbus_message_iter_next(&entry);
        each(std::string_view(key), entry);
    }
}

// Sends `message` and waits for the answer; the answer, or none with the error's outcome.
std::pair<MessagePtr, PlayerReply> callAndWait(DBusConnection* conn, DBusMessage* message,
                                               double timeoutSeconds) {
    DBusError error;
    dbus_error_init(&error);
    MessagePtr reply(dbus_connection_send_with_reply_and_block(
        conn, message, milliseconds(timeoutSeconds), &error));
    PlayerReply outcome = PlayerReply::Ok;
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
        dbus_connection_close(conn_);
        dbus_connection_unref(conn_);
    }
}

DBusConnection* MprisPlayerControl::connection() {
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
    if (conn_)
        dbus_connection_set_exit_on_disconnect(conn_, FALSE);
    return conn_;
}

PlayerReply MprisPlayerControl::read(SteerableState& state, double timeoutSeconds) {
    std::optional<std::string> name = bus_.lastChoice();
    if (!name)
        name = bus_.choose(identity_, milliseconds(timeoutSeconds)).busName;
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
    const auto micros = static_cast<dbus_int64_t>(std::llround(command.seconds * 1e6));
    bool appended = true;
    if (command.kind == PlayerCommand::Kind::SetPosition) {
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
    return callAndWait(conn, message.get(), timeoutSeconds).second;
}

} // namespace caplumina
