// Window shapes on X11 through the SHAPE extension: the input shape lets
// presses outside the drawn parts through to the window below, and without a
// compositing manager (no owner of _NET_WM_CM_Sn) the bounding shape cuts the
// window to what is drawn, since translucent pixels would show as black.
// Under Xwayland the compositor ignores the input shape (ignoresInputShape()).

#include "platform/linux/X11WindowShaper.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h> // xcb_poll_for_reply

namespace caplumina {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

class X11WindowShaper final : public WindowShaper {
public:
    explicit X11WindowShaper(xcb_connection_t* c) : c_(c) {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_shape_id);
        shape_ = ext && ext->present;
        // Xwayland names its outputs XWAYLAND0, XWAYLAND1, … (its own
        // extension of that name came only with later versions).
        for (const QScreen* screen : QGuiApplication::screens())
            if (screen->name().startsWith(QLatin1String("XWAYLAND")))
                xwayland_ = true;
        constexpr std::string_view kXwayland = "XWAYLAND";
        Reply<xcb_query_extension_reply_t> xwayland(xcb_query_extension_reply(
            c_, xcb_query_extension(c_, kXwayland.size(), kXwayland.data()), nullptr));
        xwayland_ = xwayland_ || (xwayland && xwayland->present);
        const std::string name = "_NET_WM_CM_S" + std::to_string(screenNumber());
        const auto cookie =
            xcb_intern_atom(c_, 0, static_cast<uint16_t>(name.size()), name.c_str());
        Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(c_, cookie, nullptr));
        cmAtom_ = atom ? atom->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        if (cmAtom_ != XCB_ATOM_NONE) {
            Reply<xcb_get_selection_owner_reply_t> owner(
                xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, cmAtom_), nullptr));
            compositing_ = owner && owner->owner != XCB_NONE;
        }
    }

    void setInputShape(QWidget& window, const std::optional<QRegion>& region) override {
        apply(window, XCB_SHAPE_SK_INPUT, region);
    }
    void setVisibleShape(QWidget& window, const std::optional<QRegion>& region) override {
        apply(window, XCB_SHAPE_SK_BOUNDING, region);
    }
    bool compositing() const override { return compositing_; }
    bool ignoresInputShape() const override { return xwayland_; }

    void takeKeyboard(QWidget& window) override {
        // The panel is outside the window manager, so it sets the focus
        // itself. At the server's present time, not the click's: a window
        // manager that took the focus back after the click set it later than
        // the click, and a request older than that is ignored.
        window.activateWindow();
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window.winId()),
                            XCB_CURRENT_TIME);
        xcb_flush(c_);
    }

    // Each call picks up the answer to the previous request and sends the next one, with at most
    // one outstanding. A change of compositing manager therefore shows in compositing() only on a
    // later call.
    void refresh() override {
        if (cmAtom_ == XCB_ATOM_NONE)
            return;
        if (pending_) {
            void* reply = nullptr;
            xcb_generic_error_t* error = nullptr;
            // A nonzero result means the request is finished, with either a reply or an error.
            // After an error the reply is null and the last known state stays.
            if (!xcb_poll_for_reply(c_, *pending_, &reply, &error))
                return; // not answered yet: ask again next time
            Reply<xcb_get_selection_owner_reply_t> owner(
                static_cast<xcb_get_selection_owner_reply_t*>(reply));
            std::free(error);
            if (owner)
                compositing_ = owner->owner != XCB_NONE;
            pending_.reset();
        }
        pending_ = xcb_get_selection_owner(c_, cmAtom_).sequence;
        // Nothing here waits for the answer, so without the flush the request could sit in the
        // output buffer and never be answered.
        xcb_flush(c_);
    }

private:
    int screenNumber() const {
        // The default screen of the connection Qt opened.
        const char* display = std::getenv("DISPLAY");
        const std::string d = display ? display : "";
        const auto dot = d.rfind('.');
        const auto colon = d.rfind(':');
        // A dot counts only after the last colon: ":0.1" gives 1, while ":0" and "my.host:0" give
        // 0.
        if (dot == std::string::npos || colon == std::string::npos || dot < colon)
            return 0;
        return std::atoi(d.c_str() + dot + 1);
    }

    void apply(QWidget& window, xcb_shape_kind_t kind, const std::optional<QRegion>& region) {
        if (!shape_)
            return;
        const auto id = static_cast<xcb_window_t>(window.winId());
        // No region and an empty region are opposites: the first removes the shape, so the whole
        // window counts again, while the second sets zero rectangles and leaves nothing.
        if (!region) {
            xcb_shape_mask(c_, XCB_SHAPE_SO_SET, kind, id, 0, 0, XCB_NONE);
        } else {
            const double dpr = window.devicePixelRatioF();
            std::vector<xcb_rectangle_t> rects;
            rects.reserve(static_cast<std::size_t>(region->rectCount()));
            for (const QRect& r : *region) {
                // Regions come in Qt's logical units, the server wants device pixels. Rounding
                // goes outwards so no drawn edge is lost: at a ratio of 1.5, x 3 and width 5 span
                // 4.5 to 12 and become x 4, width 8.
                const QRect px = QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr)
                                     .toAlignedRect();
                rects.push_back({static_cast<int16_t>(px.x()), static_cast<int16_t>(px.y()),
                                 static_cast<uint16_t>(px.width()),
                                 static_cast<uint16_t>(px.height())});
            }
            // Outward rounding can make neighbouring rectangles overlap, which the unsorted
            // ordering allows.
            xcb_shape_rectangles(c_, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0,
                                 static_cast<uint32_t>(rects.size()), rects.data());
        }
        xcb_flush(c_);
    }

    xcb_connection_t* c_;
    bool shape_ = false;
    bool xwayland_ = false; // the server is Xwayland
    xcb_atom_t cmAtom_ = XCB_ATOM_NONE;
    // Stays true when the atom lookup fails, since then neither the constructor nor refresh() asks
    // for an owner.
    bool compositing_ = true;
    std::optional<unsigned int> pending_; // a selection-owner request not yet answered
};

} // namespace

std::unique_ptr<WindowShaper> makeX11WindowShaper() {
    if (auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (xcb_connection_t* c = x11->connection())
            return std::make_unique<X11WindowShaper>(c);
    }
    return makeNoWindowShaper();
}

} // namespace caplumina
