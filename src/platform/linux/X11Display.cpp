/*
 * Answers questions about windows, monitors and the pointer over one xcb connection that is opened
 * when first needed. Each query holds mutex_ while it uses the pointer from connection(), which
 * also replaces a broken connection. The server counts y downwards from the top of the root
 * window, so rectangles and the pointer position are flipped with the stored root height before
 * they are compared or returned.
 */
#include "platform/linux/X11Display.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <xcb/randr.h>
#include <xcb/xcb.h>

namespace caplumina {

namespace {

// xcb hands out malloc'ed replies; this frees them on every path.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

} // namespace

// Holds the root window, its size and the atoms, looked up once per connection so that later
// queries need no name lookups.
struct X11Display::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    int rootWidth = 0;
    int rootHeight = 0;
    xcb_atom_t clientListStacking = 0, clientList = 0, wmPid = 0, wmState = 0, stateHidden = 0,
               windowType = 0, typeDesktop = 0;
    ~Connection() {
        if (c)
            xcb_disconnect(c);
    }

    // The 0 for only_if_exists makes the server create an unknown name, so XCB_ATOM_NONE comes
    // back only when the request fails. Each call waits for its answer.
    xcb_atom_t intern(const char* name) const {
        const auto cookie = xcb_intern_atom(
            c, 0, static_cast<uint16_t>(std::char_traits<char>::length(name)), name);
        Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, cookie, nullptr));
        return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    xcb_get_property_cookie_t askProperty(xcb_window_t w, xcb_atom_t prop,
                                          xcb_atom_t type) const {
        // The length counts 32-bit units: 1 << 16 of them allow 65536 list entries.
        return xcb_get_property(c, 0, w, prop, type, 0, 1 << 16);
    }
    // The answer to askProperty() as a 32-bit list, none when the property is missing.
    std::optional<std::vector<uint32_t>> property(xcb_get_property_cookie_t cookie) const {
        Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(c, cookie, nullptr));
        if (!r || r->type == XCB_ATOM_NONE)
            return std::nullopt;
        // An existing property of the wrong format gives an empty list, not nullopt, so callers
        // can still tell it from a missing one.
        if (r->format != 32)
            return std::vector<uint32_t>{};
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
        // The value length is in bytes, so 12 bytes make 3 entries. The copy is needed because the
        // reply is freed on return.
        return std::vector<uint32_t>(v, v + xcb_get_property_value_length(r.get()) / 4);
    }
    std::optional<std::vector<uint32_t>> property(xcb_window_t w, xcb_atom_t prop,
                                                  xcb_atom_t type) const {
        return property(askProperty(w, prop, type));
    }
    std::vector<uint32_t> cardinals(xcb_get_property_cookie_t cookie) const {
        return property(cookie).value_or(std::vector<uint32_t>{});
    }
};

X11Display::X11Display(std::string displayName) : displayName_(std::move(displayName)) {}

X11Display::~X11Display() = default;

// The pointer is good only while mutex_ stays held, since a later call may drop the connection. A
// failed attempt leaves conn_ null, so the next query tries again.
X11Display::Connection* X11Display::connection() const {
    if (conn_ && !xcb_connection_has_error(conn_->c))
        return conn_.get();
    conn_.reset();
    int screenNumber = 0;
    xcb_connection_t* c =
        xcb_connect(displayName_.empty() ? nullptr : displayName_.c_str(), &screenNumber);
    auto conn = std::make_unique<Connection>();
    // Ownership is taken before the error check because xcb_connect returns an object even on
    // failure, and that too must be disconnected.
    conn->c = c;
    if (!c || xcb_connection_has_error(c))
        return nullptr; // conn's destructor disconnects
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The screen number comes from the display name: ":0.1" gives 1, so one step is taken from the
    // first root.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return nullptr;
    conn->root = it.data->root;
    conn->rootWidth = it.data->width_in_pixels;
    conn->rootHeight = it.data->height_in_pixels;
    conn->clientListStacking = conn->intern("_NET_CLIENT_LIST_STACKING");
    conn->clientList = conn->intern("_NET_CLIENT_LIST");
    conn->wmPid = conn->intern("_NET_WM_PID");
    conn->wmState = conn->intern("_NET_WM_STATE");
    conn->stateHidden = conn->intern("_NET_WM_STATE_HIDDEN");
    conn->windowType = conn->intern("_NET_WM_WINDOW_TYPE");
    conn->typeDesktop = conn->intern("_NET_WM_WINDOW_TYPE_DESKTOP");
    conn_ = std::move(conn);
    return conn_.get();
}

std::optional<std::vector<WindowInfo>> X11Display::clientWindows() const {
    std::lock_guard lock(mutex_);
    Connection* x = connection();
    if (!x)
        return std::nullopt;
    // The stacking list runs bottom to top; the plain list is the fallback.
    auto list = x->property(x->root, x->clientListStacking, XCB_ATOM_WINDOW);
    // Only a missing property leads to the fallback; an empty stacking list is a valid answer of
    // no windows.
    if (!list)
        list = x->property(x->root, x->clientList, XCB_ATOM_WINDOW);
    if (!list)
        return std::nullopt; // no EWMH window manager
    std::vector<uint32_t> clients = std::move(*list);
    // Puts the topmost window first. The fallback list is in mapping order, so there the reversal
    // gives the newest window first, which only approximates the stacking.
    std::reverse(clients.begin(), clients.end());

    // Send every request first, then collect: one round trip in all, not one
    // per window and question (the full-screen test asks twice a second).
    struct Pending {
        xcb_window_t w;
        xcb_get_window_attributes_cookie_t attrs;
        xcb_get_geometry_cookie_t geom;
        xcb_translate_coordinates_cookie_t origin;
        xcb_get_property_cookie_t states, types, pid;
    };
    std::vector<Pending> pending;
    for (uint32_t w : clients)
        pending.push_back({w, xcb_get_window_attributes(x->c, w), xcb_get_geometry(x->c, w),
                           xcb_translate_coordinates(x->c, w, x->root, 0, 0),
                           x->askProperty(w, x->wmState, XCB_ATOM_ATOM),
                           x->askProperty(w, x->windowType, XCB_ATOM_ATOM),
                           x->askProperty(w, x->wmPid, XCB_ATOM_CARDINAL)});

    std::vector<WindowInfo> windows;
    for (const Pending& p : pending) {
        // All replies of a window are collected before any continue, because xcb keeps an
        // unfetched reply in memory as long as the connection lives. A window destroyed since the
        // list was read gives null replies here.
        Reply<xcb_get_window_attributes_reply_t> attrs(
            xcb_get_window_attributes_reply(x->c, p.attrs, nullptr));
        Reply<xcb_get_geometry_reply_t> geom(xcb_get_geometry_reply(x->c, p.geom, nullptr));
        Reply<xcb_translate_coordinates_reply_t> origin(
            xcb_translate_coordinates_reply(x->c, p.origin, nullptr));
        const auto states = x->cardinals(p.states);
        const auto types = x->cardinals(p.types);
        const auto pid = x->cardinals(p.pid);
        if (!attrs || attrs->map_state != XCB_MAP_STATE_VIEWABLE)
            continue; // gone, or not on screen (unmapped, another desktop)
        if (std::find(states.begin(), states.end(), x->stateHidden) != states.end())
            continue; // minimised
        if (std::find(types.begin(), types.end(), x->typeDesktop) != types.end())
            continue; // the desktop itself
        WindowInfo info;
        if (!pid.empty() && pid.front() > 0)
            info.ownerPID = static_cast<int>(pid.front());
        // The geometry's own position is relative to the parent, often the window manager's frame,
        // so the translated origin is used instead. With a root height of 1080, a window 600 high
        // at dst_y 100 gets y = 1080 - (100 + 600) = 380. If either reply is missing, the window
        // is still listed, with default bounds.
        if (geom && origin) {
            const double top = origin->dst_y;
            info.bounds =
                Rect{static_cast<double>(origin->dst_x), x->rootHeight - (top + geom->height),
                     static_cast<double>(geom->width), static_cast<double>(geom->height)};
        }
        windows.push_back(info);
    }
    return windows;
}

std::vector<Rect> X11Display::monitors() const {
    std::lock_guard lock(mutex_);
    Connection* x = connection();
    if (!x)
        return {};
    std::vector<Rect> frames;
    // This data belongs to the connection's cache and must not be freed, hence no Reply around it.
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(x->c, &xcb_randr_id);
    if (randr && randr->present) {
        Reply<xcb_randr_query_version_reply_t> version(
            xcb_randr_query_version_reply(x->c, xcb_randr_query_version(x->c, 1, 5), nullptr));
        // The monitor request exists from RandR 1.5 on: 1.4 fails this test, 1.5 and 2.0 pass.
        const bool hasMonitors =
            version && (version->major_version > 1 ||
                        (version->major_version == 1 && version->minor_version >= 5));
        if (hasMonitors) {
            Reply<xcb_randr_get_monitors_reply_t> r(xcb_randr_get_monitors_reply(
                x->c, xcb_randr_get_monitors(x->c, x->root, 1), nullptr));
            if (r) {
                for (auto it = xcb_randr_get_monitors_monitors_iterator(r.get()); it.rem;
                     xcb_randr_monitor_info_next(&it)) {
                    const xcb_randr_monitor_info_t* m = it.data;
                    frames.push_back(Rect{static_cast<double>(m->x),
                                          x->rootHeight - static_cast<double>(m->y + m->height),
                                          static_cast<double>(m->width),
                                          static_cast<double>(m->height)});
                }
            }
        }
    }
    // Also covers a server without RandR, an older version and a failed request, so a working
    // connection gives at least one frame.
    if (frames.empty())
        frames.push_back(
            Rect{0, 0, static_cast<double>(x->rootWidth), static_cast<double>(x->rootHeight)});
    return frames;
}

std::optional<Rect> X11Display::pointerMonitor() const {
    // This call locks mutex_ itself and releases it on return; taking the lock above it would
    // deadlock, as the mutex is not recursive.
    const std::vector<Rect> frames = monitors();
    if (frames.empty())
        return std::nullopt;
    std::lock_guard lock(mutex_);
    Connection* x = connection();
    if (x) {
        Reply<xcb_query_pointer_reply_t> p(
            xcb_query_pointer_reply(x->c, xcb_query_pointer(x->c, x->root), nullptr));
        if (p) {
            const double px = p->root_x;
            const double py = x->rootHeight - static_cast<double>(p->root_y);
            // The flip swaps the inclusive edge in y. On a single 1080-pixel screen, pointer row 0
            // becomes 1080, equal to maxY, and row 1079 becomes 1, just above minY. Monitors
            // stacked on each other therefore never both match.
            for (const Rect& f : frames)
                if (px >= f.minX() && px < f.maxX() && py > f.minY() && py <= f.maxY())
                    return f;
        }
    }
    return frames.front();
}

} // namespace caplumina
