#pragma once
// Reading D-Bus messages through libdbus's iterators, as MPRIS players send
// them: values inside variants, numbers of whatever type a player chose, and
// the a{sv} dictionaries of properties.

#include <dbus/dbus.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace caplumina::dbus {

struct MessageUnref {
    void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using MessagePtr = std::unique_ptr<DBusMessage, MessageUnref>;

/// `it` with any variants around its value taken off.
inline DBusMessageIter unwrapped(DBusMessageIter it) {
    while (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT) {
        DBusMessageIter inner;
        dbus_message_iter_recurse(&it, &inner);
        it = inner;
    }
    return it;
}

/// A value of any numeric D-Bus type, as players differ in the types they send.
inline std::optional<double> numberAt(DBusMessageIter it) {
    it = unwrapped(it);
    DBusBasicValue v;
    switch (dbus_message_iter_get_arg_type(&it)) {
    case DBUS_TYPE_BYTE:
        dbus_message_iter_get_basic(&it, &v);
        return v.byt;
    case DBUS_TYPE_INT16:
        dbus_message_iter_get_basic(&it, &v);
        return v.i16;
    case DBUS_TYPE_UINT16:
        dbus_message_iter_get_basic(&it, &v);
        return v.u16;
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

/// A boolean's value; false for any other type.
inline bool boolAt(DBusMessageIter it) {
    it = unwrapped(it);
    if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_BOOLEAN)
        return false;
    dbus_bool_t b = FALSE;
    dbus_message_iter_get_basic(&it, &b);
    return b != FALSE;
}

/// A string's or an object path's text; empty for any other type.
inline std::string stringAt(DBusMessageIter it) {
    it = unwrapped(it);
    const int type = dbus_message_iter_get_arg_type(&it);
    if (type != DBUS_TYPE_STRING && type != DBUS_TYPE_OBJECT_PATH)
        return {};
    const char* s = nullptr;
    dbus_message_iter_get_basic(&it, &s);
    return s ? s : "";
}

/// Calls `each(key, value)` for the entries of the a{sv} at `it`; the number of entries.
template <class Each> int forEachEntry(DBusMessageIter it, Each each) {
    it = unwrapped(it);
    if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY ||
        dbus_message_iter_get_element_type(&it) != DBUS_TYPE_DICT_ENTRY)
        return 0;
    DBusMessageIter entries;
    dbus_message_iter_recurse(&it, &entries);
    int count = 0;
    for (; dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&entries)) {
        DBusMessageIter entry;
        dbus_message_iter_recurse(&entries, &entry);
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING)
            continue;
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        dbus_message_iter_next(&entry);
        ++count;
        each(std::string_view(key), entry);
    }
    return count;
}

} // namespace caplumina::dbus
