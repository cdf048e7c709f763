/*
 * Asks the X11 window manager, through EWMH client messages, to keep a window above others and on
 * every desktop, and optionally off the taskbar and pager. The entry point takes Qt's own XCB
 * connection and returns early when there is none. It looks up each atom by name, sends the
 * requests to the root window and flushes the queue at the end.
 */
#include "platform/qt/X11Hints.h"

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace caplumina {

namespace {

// Waits for the server's answer, so each call is a round trip. The 0 asks the server to create a
// name it does not know yet; a failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (!r)
        return XCB_ATOM_NONE;
    const xcb_atom_t a = r->atom;
    // XCB hands the reply over as malloc'd memory that the caller must free.
    std::free(r);
    return a;
}

// The event names `win` but goes to the root, where the window manager holds the substructure
// masks used here.
void sendToRoot(xcb_connection_t* c, xcb_window_t root, xcb_window_t win, xcb_atom_t type,
                uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3) {
    xcb_client_message_event_t ev;
    std::memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = win;
    ev.type = type;
    ev.data.data32[0] = d0;
    ev.data.data32[1] = d1;
    ev.data.data32[2] = d2;
    ev.data.data32[3] = d3;
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
}

} // namespace

void applyFloatingPanelHints(QWidget& window, bool skipTaskbar) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* c = x11->connection();
    const xcb_window_t win = static_cast<xcb_window_t>(window.winId());
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return;
    const xcb_window_t root = screen->root;

    constexpr uint32_t kAdd = 1;
    constexpr uint32_t kFromApplication = 1;
    // EWMH reserves this value for "all desktops".
    constexpr uint32_t kAllDesktops = 0xFFFFFFFF;
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    sendToRoot(c, root, win, state, kAdd, atom(c, "_NET_WM_STATE_ABOVE"),
               atom(c, "_NET_WM_STATE_STICKY"), kFromApplication);
    if (skipTaskbar)
        sendToRoot(c, root, win, state, kAdd, atom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                   atom(c, "_NET_WM_STATE_SKIP_PAGER"), kFromApplication);

    // On every desktop: the property for WMs that read it, the message for those
    // that manage the window already.
    const xcb_atom_t desktop = atom(c, "_NET_WM_DESKTOP");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, desktop, XCB_ATOM_CARDINAL, 32, 1,
                        &kAllDesktops);
    sendToRoot(c, root, win, desktop, kAllDesktops, kFromApplication, 0, 0);
    // XCB only queues requests; without the flush the last ones could wait in the buffer.
    xcb_flush(c);
}

} // namespace caplumina
