// X11: a window manager following the EWMH announces the frame of a window
// that is not yet mapped when the client sends _NET_REQUEST_FRAME_EXTENTS; it
// answers by setting _NET_FRAME_EXTENTS (left, right, top, bottom) on it.
// Once mapped, the frame is the window that the manager put the window in.
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "ui/vcl/frame_extents.h"

namespace glyphstrip {
namespace {

template <class T>
using TReply = std::unique_ptr<T, decltype(&std::free)>;

// xcb hands replies over in malloc'ed memory.
template <class T>
TReply<T> Owned(T* reply) {
  return TReply<T>(reply, &std::free);
}

// The application's X11 connection, or null on another window system.
xcb_connection_t* Connection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, std::string_view name) {
  auto reply = Owned(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.data()),
      nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The 32-bit values of a property, empty when it is absent.
std::vector<uint32_t> Property(xcb_connection_t* connection, xcb_window_t window,
                               xcb_atom_t property, xcb_atom_t type) {
  auto reply = Owned(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, property, type, 0, 1024), nullptr));
  if (!reply || reply->format != 32 || reply->type != type) return {};
  const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// An EWMH window manager runs when the root names a check window that names
// itself (a manager that has ended leaves its other root properties behind).
bool WindowManagerRuns(xcb_connection_t* connection, xcb_window_t root) {
  const xcb_atom_t check = Atom(connection, "_NET_SUPPORTING_WM_CHECK");
  const std::vector<uint32_t> named = Property(connection, root, check, XCB_ATOM_WINDOW);
  if (named.size() != 1) return false;
  return Property(connection, named[0], check, XCB_ATOM_WINDOW) == named;
}

// How long a window manager that claims the request is given to answer.
constexpr auto kAnswerWait = std::chrono::milliseconds(200);
constexpr auto kAnswerPoll = std::chrono::milliseconds(1);

// More levels than any manager nests a window in; past them the frame is
// taken as unknown.
constexpr int kMaxFrameDepth = 16;

}  // namespace

std::optional<QMargins> ExpectedFrameExtents(QWidget& window) {
  xcb_connection_t* connection = Connection();
  if (connection == nullptr) return std::nullopt;
  const xcb_window_t id = static_cast<xcb_window_t>(window.winId());
  auto tree = Owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr));
  if (!tree) return std::nullopt;
  const xcb_window_t root = tree->root;

  // Without an EWMH manager nobody answers; an older kind of manager may
  // still frame the window, so its frame is learnt once it has done so.
  if (!WindowManagerRuns(connection, root)) return std::nullopt;
  const xcb_atom_t request = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
  const std::vector<uint32_t> supported =
      Property(connection, root, Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
  if (request == XCB_ATOM_NONE ||
      std::find(supported.begin(), supported.end(), request) == supported.end()) {
    return std::nullopt;
  }

  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = id;
  message.type = request;
  xcb_send_event(connection, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection);

  const xcb_atom_t extents = Atom(connection, "_NET_FRAME_EXTENTS");
  const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
  do {
    const std::vector<uint32_t> v = Property(connection, id, extents, XCB_ATOM_CARDINAL);
    if (v.size() == 4) {
      return QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                      static_cast<int>(v[3]));
    }
    std::this_thread::sleep_for(kAnswerPoll);
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

std::optional<TShownFrame> ShownFrame(QWidget& window) {
  xcb_connection_t* connection = Connection();
  if (connection == nullptr) return std::nullopt;
  const xcb_window_t id = static_cast<xcb_window_t>(window.winId());

  // The frame is the window's ancestor that is a child of the root: a manager
  // may nest the window more than one level deep.
  xcb_window_t top = id;
  xcb_window_t root = XCB_WINDOW_NONE;
  for (int depth = 0;; ++depth) {
    auto tree = Owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, top), nullptr));
    if (!tree || depth == kMaxFrameDepth) return std::nullopt;
    root = tree->root;
    if (tree->parent == root || tree->parent == XCB_WINDOW_NONE) break;
    top = tree->parent;
  }
  if (top == id) return std::nullopt;

  const auto outer_cookie = xcb_get_geometry(connection, top);
  const auto inner_cookie = xcb_get_geometry(connection, id);
  const auto origin_cookie = xcb_translate_coordinates(connection, id, root, 0, 0);
  auto outer = Owned(xcb_get_geometry_reply(connection, outer_cookie, nullptr));
  auto inner = Owned(xcb_get_geometry_reply(connection, inner_cookie, nullptr));
  auto origin = Owned(xcb_translate_coordinates_reply(connection, origin_cookie, nullptr));
  if (!outer || !inner || !origin) return std::nullopt;
  const QRect frame(outer->x, outer->y, outer->width + 2 * outer->border_width,
                    outer->height + 2 * outer->border_width);
  const QRect client(origin->dst_x, origin->dst_y, inner->width, inner->height);
  return TShownFrame{frame,
                     QMargins(client.left() - frame.left(), client.top() - frame.top(),
                              frame.right() - client.right(), frame.bottom() - client.bottom())};
}

}  // namespace glyphstrip
