// A window manager for the window test, as small as the test needs: it puts
// every top-level window in a frame of known extents (left 4, right 6, top 24,
// bottom 8) and places the frame by the window's gravity, as the ICCCM asks.
// How it treats _NET_REQUEST_FRAME_EXTENTS is chosen by its one argument:
//   answer    announces the EWMH and the request, and answers it at once
//   silent    announces both and never answers (a busy or faulty manager)
//   unlisted  announces the EWMH without the request
//   plain     announces nothing, as managers older than the EWMH
// It prints "ready" once it manages windows, and "request WINDOW" for each
// request it receives (answered or not).
#include <xcb/xcb.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int kLeft = 4, kRight = 6, kTop = 24, kBottom = 8;
constexpr uint32_t kNorthWestGravity = 1, kStaticGravity = 10;

enum class TMode { kAnswer, kSilent, kUnlisted, kPlain };

template <class T>
using TReply = std::unique_ptr<T, decltype(&std::free)>;

// Replies, errors and events from libxcb are allocated with malloc and left to the caller to free.
// A null pointer stays null, so the result can be tested directly.
template <class T>
TReply<T> Owned(T* reply) {
  return TReply<T>(reply, &std::free);
}

[[noreturn]] void Die(const char* message) {
  std::fprintf(stderr, "frame_wm: %s\n", message);
  std::exit(1);
}

// Start must run once before the first Handle. Map puts a window in a frame and records it in
// clients_; Configure and the unmap and destroy cases of Handle look it up there. Requests without
// a reply are only queued, so the caller flushes after Start and after each Handle.
class TFrameManager {
 public:
  // Atom uses connection_, so connection_ has to stay declared before request_ and extents_:
  // members are initialised in the order of declaration.
  TFrameManager(xcb_connection_t* connection, TMode mode)
      : connection_(connection),
        screen_(xcb_setup_roots_iterator(xcb_get_setup(connection)).data),
        mode_(mode),
        request_(Atom("_NET_REQUEST_FRAME_EXTENTS")),
        extents_(Atom("_NET_FRAME_EXTENTS")) {}

  // Takes the root's redirection (only one manager can) and announces what
  // the mode announces.
  void Start() {
    // With the redirect bit, attempts by other clients to map or configure children of the root
    // arrive here as request events, except for override-redirect windows, and take effect only if
    // this program carries them out.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // The server refuses this mask to a second client. The checked call waits for the verdict, so
    // "ready" is not printed by a manager without control.
    if (Owned(xcb_request_check(connection_,
                                xcb_change_window_attributes_checked(connection_, screen_->root,
                                                                     XCB_CW_EVENT_MASK, &mask))))
      Die("another window manager runs");
    if (mode_ == TMode::kPlain) return;
    const xcb_window_t check = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, check, screen_->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t check_atom = Atom("_NET_SUPPORTING_WM_CHECK");
    // The EWMH asks for the same id on the root and on the check window itself, so that a client
    // can tell a live manager from a property left by one that has ended.
    SetCardinals(check, check_atom, XCB_ATOM_WINDOW, {check});
    SetCardinals(screen_->root, check_atom, XCB_ATOM_WINDOW, {check});
    const std::string_view name = "frame_wm";
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, check, Atom("_NET_WM_NAME"),
                        Atom("UTF8_STRING"), 8, static_cast<uint32_t>(name.size()), name.data());
    std::vector<uint32_t> supported = {Atom("_NET_SUPPORTED"), check_atom, extents_};
    if (mode_ != TMode::kUnlisted) supported.push_back(request_);
    SetCardinals(screen_->root, Atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, supported);
  }

  void Handle(const xcb_generic_event_t& event) {
    // The top bit marks events sent by a client. Client messages arrive that way, so the bit is
    // masked off and not used to skip them. An error has type 0 and ends in the default case, so a
    // failed unchecked request is passed over.
    switch (event.response_type & 0x7f) {
      case XCB_MAP_REQUEST:
        Map(reinterpret_cast<const xcb_map_request_event_t&>(event).window);
        break;
      case XCB_CONFIGURE_REQUEST:
        Configure(reinterpret_cast<const xcb_configure_request_event_t&>(event));
        break;
      case XCB_UNMAP_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_unmap_notify_event_t&>(event);
        // Only an unmap reported through the frame hides it; reparenting a mapped window reports
        // one too, but through the root. The entry stays, so Map can show the same frame again.
        const auto found = clients_.find(e.window);
        if (found != clients_.end() && e.event == found->second.frame)
          xcb_unmap_window(connection_, found->second.frame);
        break;
      }
      case XCB_DESTROY_NOTIFY: {
        const auto found =
            clients_.find(reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window);
        if (found == clients_.end()) break;
        // The frame does not go away with its child. Its own destroy event follows, with an id
        // that is no key in clients_, and stops at the check above.
        xcb_destroy_window(connection_, found->second.frame);
        clients_.erase(found);
        break;
      }
      case XCB_CLIENT_MESSAGE: {
        const auto& e = reinterpret_cast<const xcb_client_message_event_t&>(event);
        if (e.type != request_) break;
        std::printf("request %u\n", e.window);
        std::fflush(stdout);
        if (mode_ == TMode::kAnswer)
          SetCardinals(e.window, extents_, XCB_ATOM_CARDINAL, {kLeft, kRight, kTop, kBottom});
        break;
      }
      default:
        break;
    }
  }

 private:
  // A managed window: where its frame is, and the window's own size in it.
  struct TClient {
    xcb_window_t frame = 0;
    int frame_x = 0, frame_y = 0;
    int width = 0, height = 0;
  };

  xcb_atom_t Atom(std::string_view name) {
    auto reply = Owned(xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr));
    if (!reply) Die("cannot intern an atom");
    return reply->atom;
  }

  // Writes a list of 32-bit items of the given type, not just cardinals: Start also passes window
  // ids and atoms. The new list replaces the old one.
  void SetCardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                    const std::vector<uint32_t>& values) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, property, type, 32,
                        static_cast<uint32_t>(values.size()), values.data());
  }

  // The gravity in the window's WM_NORMAL_HINTS (north-west when it names none).
  uint32_t Gravity(xcb_window_t window) {
    auto reply = Owned(
        xcb_get_property_reply(connection_,
                               xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NORMAL_HINTS,
                                                XCB_ATOM_WM_SIZE_HINTS, 0, 18),
                               nullptr));
    // Eighteen 32-bit words make 72 bytes. A shorter property has no gravity word, and hints[17]
    // would lie past its end.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 18 * 4)
      return kNorthWestGravity;
    const auto* hints = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // Word 0 holds the flags and word 17 the gravity, which counts only if bit 9 is set.
    constexpr uint32_t kWinGravityFlag = 1u << 9;
    const uint32_t gravity = (hints[0] & kWinGravityFlag) ? hints[17] : kNorthWestGravity;
    if (gravity != kNorthWestGravity && gravity != kStaticGravity)
      Die("a gravity other than north-west or static is not handled");
    return gravity;
  }

  // Where the frame goes for a window that asks for its reference point at
  // x, y: north-west gravity names the frame's corner, static the window's own.
  static void PlaceFrame(TClient& client, uint32_t gravity, int x, int y) {
    // Asked for 100, 100, static gravity puts the frame at 96, 76, so the window's own corner
    // lands on 100, 100. North-west puts the frame at 100, 100 and the window at 104, 124.
    client.frame_x = gravity == kStaticGravity ? x - kLeft : x;
    client.frame_y = gravity == kStaticGravity ? y - kTop : y;
  }

  // Tells the window where it now is on the screen (ICCCM 4.1.5).
  void SendConfigureNotify(xcb_window_t window, const TClient& client) {
    xcb_configure_notify_event_t e{};
    e.response_type = XCB_CONFIGURE_NOTIFY;
    e.event = window;
    e.window = window;
    // The server's own event would give the position inside the frame, 4, 24. The window needs
    // root coordinates: a frame at 96, 76 yields 100, 100.
    e.x = static_cast<int16_t>(client.frame_x + kLeft);
    e.y = static_cast<int16_t>(client.frame_y + kTop);
    e.width = static_cast<uint16_t>(client.width);
    e.height = static_cast<uint16_t>(client.height);
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
  }

  void Map(xcb_window_t window) {
    const auto found = clients_.find(window);
    if (found != clients_.end()) {
      xcb_map_window(connection_, window);
      xcb_map_window(connection_, found->second.frame);
      return;
    }
    auto geometry =
        Owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    if (!geometry) return;  // gone already
    TClient client;
    client.width = geometry->width;
    client.height = geometry->height;
    // The geometry is relative to the parent, so it has to be read while the window is still a
    // child of the root; after the reparenting it would be 4, 24.
    PlaceFrame(client, Gravity(window), geometry->x, geometry->y);
    client.frame = xcb_generate_id(connection_);
    // The values follow the bit order of the mask: back pixel, then events. The frame needs a
    // redirect of its own, because the root's covers direct children only and the window is about
    // to become a child of the frame.
    const std::array<uint32_t, 2> attributes = {
        screen_->white_pixel,
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, client.frame, screen_->root,
                      static_cast<int16_t>(client.frame_x), static_cast<int16_t>(client.frame_y),
                      static_cast<uint16_t>(client.width + kLeft + kRight),
                      static_cast<uint16_t>(client.height + kTop + kBottom), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, attributes.data());
    // Should this program end, the server moves windows in the save set back to the root instead
    // of destroying them with the frames.
    xcb_change_save_set(connection_, XCB_SET_MODE_INSERT, window);
    xcb_reparent_window(connection_, window, client.frame, kLeft, kTop);
    // Every EWMH manager states the frame once it has made it.
    if (mode_ != TMode::kPlain)
      SetCardinals(window, extents_, XCB_ATOM_CARDINAL, {kLeft, kRight, kTop, kBottom});
    xcb_map_window(connection_, window);
    xcb_map_window(connection_, client.frame);
    SendConfigureNotify(window, client);
    clients_[window] = client;
  }

  void Configure(const xcb_configure_request_event_t& e) {
    const auto found = clients_.find(e.window);
    if (found == clients_.end()) {
      // Not managed yet: as asked, each value in the order of its bit.
      const std::array<std::pair<uint16_t, uint32_t>, 7> fields = {{
          {XCB_CONFIG_WINDOW_X, static_cast<uint32_t>(e.x)},
          {XCB_CONFIG_WINDOW_Y, static_cast<uint32_t>(e.y)},
          {XCB_CONFIG_WINDOW_WIDTH, e.width},
          {XCB_CONFIG_WINDOW_HEIGHT, e.height},
          {XCB_CONFIG_WINDOW_BORDER_WIDTH, e.border_width},
          {XCB_CONFIG_WINDOW_SIBLING, e.sibling},
          {XCB_CONFIG_WINDOW_STACK_MODE, e.stack_mode},
      }};
      // The server expects one value for each set bit, without gaps: a mask of x and width takes
      // two values, x then width. A negative x keeps its low 16 bits through the cast, the part
      // the server reads.
      std::vector<uint32_t> values;
      for (const auto& [bit, value] : fields)
        if (e.value_mask & bit) values.push_back(value);
      xcb_configure_window(connection_, e.window, e.value_mask, values.data());
      return;
    }
    TClient& client = found->second;
    // For fields that were not asked for the event carries current values, and x and y are then
    // relative to the frame. So the mask decides, and the rest stays as stored.
    if (e.value_mask & XCB_CONFIG_WINDOW_WIDTH) client.width = e.width;
    if (e.value_mask & XCB_CONFIG_WINDOW_HEIGHT) client.height = e.height;
    if (e.value_mask & (XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y)) {
      // The window says how to read its position each time it moves.
      const uint32_t gravity = Gravity(e.window);
      const bool inner = gravity == kStaticGravity;
      // If only one axis is asked for, the other is rebuilt as the window would state it. With
      // static gravity a frame_x of 96 becomes 100, and PlaceFrame turns it back into 96.
      const int x =
          (e.value_mask & XCB_CONFIG_WINDOW_X) ? e.x : client.frame_x + (inner ? kLeft : 0);
      const int y =
          (e.value_mask & XCB_CONFIG_WINDOW_Y) ? e.y : client.frame_y + (inner ? kTop : 0);
      PlaceFrame(client, gravity, x, y);
    }
    const std::array<uint32_t, 4> frame = {static_cast<uint32_t>(client.frame_x),
                                           static_cast<uint32_t>(client.frame_y),
                                           static_cast<uint32_t>(client.width + kLeft + kRight),
                                           static_cast<uint32_t>(client.height + kTop + kBottom)};
    xcb_configure_window(connection_, client.frame,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         frame.data());
    const std::array<uint32_t, 2> size = {static_cast<uint32_t>(client.width),
                                          static_cast<uint32_t>(client.height)};
    xcb_configure_window(connection_, e.window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         size.data());
    // A pure move leaves the window's place inside its frame alone, so the server itself would
    // report nothing to it.
    SendConfigureNotify(e.window, client);
  }

  xcb_connection_t* connection_;
  const xcb_screen_t* screen_;
  TMode mode_;
  xcb_atom_t request_;
  xcb_atom_t extents_;
  // Keyed by the managed window's id, not the frame's. An entry lives from the first Map until the
  // window is destroyed.
  std::map<xcb_window_t, TClient> clients_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::map<std::string_view, TMode> modes = {{"answer", TMode::kAnswer},
                                                   {"silent", TMode::kSilent},
                                                   {"unlisted", TMode::kUnlisted},
                                                   {"plain", TMode::kPlain}};
  const auto mode = argc == 2 ? modes.find(argv[1]) : modes.end();
  if (mode == modes.end()) {
    std::fputs("usage: frame_wm answer|silent|unlisted|plain\n", stderr);
    return 2;
  }
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) Die("cannot open the display");
  TFrameManager manager(connection, mode->second);
  manager.Start();
  xcb_flush(connection);
  std::puts("ready");
  std::fflush(stdout);
  // A null event means the connection has ended, which leaves the loop. Waiting does not send
  // buffered requests, hence the flush after each event.
  while (auto event = Owned(xcb_wait_for_event(connection))) {
    manager.Handle(*event);
    xcb_flush(connection);
  }
  return 0;
}
