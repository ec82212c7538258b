// Logs what happens to the top-level windows of an X display, one line an
// event, from the moment it prints "ready" until it is ended:
//   reparent WINDOW PARENT        a window moved into another, or back to the root
//   map WINDOW X Y W H            a top-level window mapped, with its outer geometry
//   configure WINDOW X Y W H      a mapped top-level window moved or resized
//   destroy WINDOW
// X, Y are the top-left corner of the border, W and H include it; window ids
// are decimal, as xdotool prints them. The geometry is followed through the
// events themselves, never asked for afterwards, so a window that is mapped in
// one place and moved at once shows both places.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool mapped = false;
  bool operator==(const Geometry& other) const {
    return x == other.x && y == other.y && width == other.width && height == other.height;
  }
};

Geometry Outer(int16_t x, int16_t y, uint16_t width, uint16_t height, uint16_t border) {
  return {x, y, width + 2 * border, height + 2 * border};
}

void Print(const char* what, xcb_window_t window, const Geometry& g) {
  std::printf("%s %u %d %d %d %d\n", what, window, g.x, g.y, g.width, g.height);
  std::fflush(stdout);
}

}  // namespace

int main() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) {
    std::fputs("frame_log: cannot open the display\n", stderr);
    return 1;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
      xcb_request_check(connection, xcb_change_window_attributes_checked(connection, root,
                                                                         XCB_CW_EVENT_MASK, &mask)),
      &std::free);
  if (error) {
    std::fputs("frame_log: cannot watch the root window\n", stderr);
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);

  // Only windows created after "ready" are followed.
  std::map<xcb_window_t, Geometry> windows;
  while (xcb_generic_event_t* raw = xcb_wait_for_event(connection)) {
    std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
    // Events another client sent say what it claims, not what the server did.
    if (event->response_type & 0x80) continue;
    switch (event->response_type) {
      case XCB_CREATE_NOTIFY: {
        const auto* e = reinterpret_cast<xcb_create_notify_event_t*>(raw);
        if (e->parent == root)
          windows[e->window] = Outer(e->x, e->y, e->width, e->height, e->border_width);
        break;
      }
      case XCB_REPARENT_NOTIFY: {
        const auto* e = reinterpret_cast<xcb_reparent_notify_event_t*>(raw);
        std::printf("reparent %u %u\n", e->window, e->parent);
        std::fflush(stdout);
        if (e->parent != root) windows.erase(e->window);
        break;
      }
      case XCB_CONFIGURE_NOTIFY: {
        const auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(raw);
        const auto found = windows.find(e->window);
        if (found == windows.end() || e->event != root) break;
        Geometry now = Outer(e->x, e->y, e->width, e->height, e->border_width);
        now.mapped = found->second.mapped;
        if (now == found->second) break;
        found->second = now;
        if (now.mapped) Print("configure", e->window, now);
        break;
      }
      case XCB_MAP_NOTIFY: {
        const auto* e = reinterpret_cast<xcb_map_notify_event_t*>(raw);
        const auto found = windows.find(e->window);
        if (found == windows.end() || e->event != root) break;
        found->second.mapped = true;
        Print("map", e->window, found->second);
        break;
      }
      case XCB_UNMAP_NOTIFY: {
        const auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(raw);
        const auto found = windows.find(e->window);
        if (found != windows.end() && e->event == root) found->second.mapped = false;
        break;
      }
      case XCB_DESTROY_NOTIFY: {
        const auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(raw);
        if (windows.erase(e->window) != 0) {
          std::printf("destroy %u\n", e->window);
          std::fflush(stdout);
        }
        break;
      }
      default:
        break;
    }
  }
  return 0;
}
