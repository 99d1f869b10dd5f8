/*
 * Tells whether a native X11 event is the window manager's request to close a window. Tests on the
 * event itself come first, so the server is asked for atoms only once a 32-bit client message has
 * arrived.
 */
#include "qt/closerequest.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

namespace varnel::qt {
namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    // The 1 is only_if_exists: a name nobody has interned gives XCB_ATOM_NONE instead of a new
    // atom.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

struct CloseAtoms {
    xcb_atom_t protocols;
    xcb_atom_t deleteWindow;
};

}  // namespace

bool IsCloseRequest(const QByteArray& eventType, const void* message) {
    if (eventType != QByteArrayView("xcb_generic_event_t")) return false;
    // The top bit marks events sent by another client: 161 & 0x7f is 33, XCB_CLIENT_MESSAGE.
    if ((static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->format != 32) return false;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) return false;
    // Asked of the server once, when the first client message comes.
    static const CloseAtoms atoms{Atom(x11->connection(), "WM_PROTOCOLS"), Atom(x11->connection(), "WM_DELETE_WINDOW")};
    // Other protocols, such as _NET_WM_PING, share this message type; data32[0] tells them apart.
    return atoms.protocols != XCB_ATOM_NONE && client->type == atoms.protocols &&
           client->data.data32[0] == atoms.deleteWindow;
}

}  // namespace varnel::qt
