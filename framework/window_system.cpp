/*
 * Reads window, monitor and pointer geometry in physical pixels, along with X11 ids and window
 * manager hints. On X11 it mostly asks the server and the properties the window manager publishes,
 * whose figures are physical already; elsewhere it multiplies GDK's logical values by a scale
 * factor. Server requests that may hit a vanished window or a missing property run inside GDK
 * error traps, each push matched by one pop before the function returns. Missing data comes back
 * as nullopt or an empty list, so callers can choose their own fallback. The monitor functions
 * share GDK's numbering, so an index from one is valid in the list of another.
 */
#include "framework/window_system.h"

#include <gdk/gdkx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <climits>
#include <memory>

namespace fw {

namespace {

// Memory handed out by Xlib has to go back through XFree, not delete or free.
struct XFreeDeleter {
  void operator()(void* p) const {
    if (p) XFree(p);
  }
};
template <class T>
using XPtr = std::unique_ptr<T, XFreeDeleter>;

// A CARDINAL (or ATOM) list property; empty when absent.
std::vector<long> long_property(Display* dpy, Window xid, const char* name, Atom type) {
  // True means the atom is looked up but not created. A name the server has never seen cannot be a
  // property of any window, so the answer is empty without a further request.
  Atom atom = XInternAtom(dpy, name, True);
  if (atom == None) return {};
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* raw = nullptr;
  // The length counts 32-bit units, hence the division by 4; it is large enough to fetch the whole
  // property in one request.
  if (XGetWindowProperty(dpy, xid, atom, 0, LONG_MAX / 4, False, type, &actual, &format, &count, &after, &raw) !=
      Success)
    return {};
  // Owned before the checks below, so the early return frees it as well.
  XPtr<unsigned char> data(raw);
  // On a type mismatch the server reports the actual type and sends no values.
  if (actual != type || format != 32 || !data) return {};
  const long* values = reinterpret_cast<const long*>(data.get());  // format 32 arrives as long
  return std::vector<long>(values, values + count);
}

// The first monitor's scale stands for the whole display; 1 when there is no monitor.
int scale_of(GdkDisplay* display) {
  GdkMonitor* m = gdk_display_get_monitor(display, 0);
  return m ? gdk_monitor_get_scale_factor(m) : 1;
}

Rect logical_rect_times(const GdkRectangle& r, int scale) {
  return Rect{r.x * scale, r.y * scale, r.width * scale, r.height * scale};
}

std::optional<WindowGeometry> x11_window_geometry(GdkWindow* g) {
  GdkDisplay* display = gdk_window_get_display(g);
  Display* dpy = GDK_DISPLAY_XDISPLAY(display);
  Window xid = GDK_WINDOW_XID(g);
  // The window can vanish at any moment, and an untrapped X error would end the program. There is
  // no return between here and the pop, so the trap is always removed.
  gdk_x11_display_error_trap_push(display);
  Window root = 0, child = 0;
  int x = 0, y = 0, ax = 0, ay = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  // XGetGeometry gives the position relative to the parent, which is often the window manager's
  // frame. Translating the window's own (0, 0) to the root gives its place on the screen.
  bool ok = XGetGeometry(dpy, xid, &root, &x, &y, &width, &height, &border, &depth) &&
            XTranslateCoordinates(dpy, xid, root, 0, 0, &ax, &ay, &child);
  WindowGeometry out;
  out.inner = Rect{ax, ay, static_cast<int>(width), static_cast<int>(height)};
  out.outer = out.inner;
  if (ok) {
    auto extents = long_property(dpy, xid, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (extents.size() == 4) {
      // The property lists left, right, top, bottom. With extents 5, 5, 30, 5 a client of 800x600
      // at (105, 130) has a frame at (100, 100) of 810x635.
      int left = static_cast<int>(extents[0]), right = static_cast<int>(extents[1]);
      int top = static_cast<int>(extents[2]), bottom = static_cast<int>(extents[3]);
      out.outer = Rect{ax - left, ay - top, out.inner.width + left + right, out.inner.height + top + bottom};
    } else {
      // No extents published: the frame is the ancestor that is a child of the root, if any.
      Window w = xid, parent = 0, top_level = xid;
      Window* children = nullptr;
      unsigned n = 0;
      // Climbs one parent at a time and stops below the root. XQueryTree allocates a list of
      // children on each round, which is freed at once as only the parent matters.
      while (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
        if (children) XFree(children);
        children = nullptr;
        if (parent == root || parent == 0) break;
        top_level = w = parent;
      }
      int fx = 0, fy = 0;
      unsigned frame_w = 0, frame_h = 0;
      // If the window is itself a child of the root there is no frame, and outer stays equal to
      // inner. X sizes leave out the border, so it is added on both sides.
      if (top_level != xid && XGetGeometry(dpy, top_level, &root, &fx, &fy, &frame_w, &frame_h, &border, &depth))
        out.outer = Rect{fx, fy, static_cast<int>(frame_w + 2 * border), static_cast<int>(frame_h + 2 * border)};
    }
  }
  // Errors arrive asynchronously; the pop waits for those of the requests above. Even if the calls
  // seemed to succeed, such an error discards the result.
  bool failed = gdk_x11_display_error_trap_pop(display) != 0;
  if (!ok || failed) return std::nullopt;
  return out;
}

// RandR 1.5 monitors, physical; empty where the server has none.
std::vector<Rect> randr_monitors(GdkDisplay* display) {
  Display* dpy = GDK_DISPLAY_XDISPLAY(display);
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  // The monitor requests only exist from RandR 1.5 on, so 1.4 stops here while 1.6 goes on.
  if (!XRRQueryExtension(dpy, &event_base, &error_base) || !XRRQueryVersion(dpy, &major, &minor) ||
      (major == 1 && minor < 5))
    return {};
  gdk_x11_display_error_trap_push(display);
  int count = 0;
  // True asks for active monitors only.
  XRRMonitorInfo* raw = XRRGetMonitors(dpy, DefaultRootWindow(dpy), True, &count);
  std::vector<Rect> out;
  for (int i = 0; raw && i < count; ++i) out.push_back(Rect{raw[i].x, raw[i].y, raw[i].width, raw[i].height});
  if (raw) XRRFreeMonitors(raw);
  gdk_x11_display_error_trap_pop_ignored(display);
  return out;
}

// Both sources of work areas as published on the root window, in physical pixels. Either may be
// missing; work_area_for gets both and makes the choice for a monitor.
struct X11WorkAreas {
  std::optional<Rect> desktop;
  std::vector<Rect> per_monitor;
};

X11WorkAreas x11_work_areas(GdkDisplay* display) {
  Display* dpy = GDK_DISPLAY_XDISPLAY(display);
  Window root = DefaultRootWindow(dpy);
  X11WorkAreas out;
  gdk_x11_display_error_trap_push(display);
  auto current = long_property(dpy, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
  // Without a published current desktop the first one is assumed.
  size_t desktop = current.empty() ? 0 : static_cast<size_t>(current[0]);
  auto areas = long_property(dpy, root, "_NET_WORKAREA", XA_CARDINAL);
  // Each desktop has four values: x, y, width, height. Desktop 1 needs at least 8 of them and uses
  // numbers 4 to 7; a shorter list leaves the area unset.
  if (areas.size() >= 4 * (desktop + 1))
    out.desktop = Rect{static_cast<int>(areas[4 * desktop]), static_cast<int>(areas[4 * desktop + 1]),
                       static_cast<int>(areas[4 * desktop + 2]), static_cast<int>(areas[4 * desktop + 3])};
  // This property exists once per desktop, with the number in its name: desktop 1 reads
  // _GTK_WORKAREAS_D1.
  std::string name = "_GTK_WORKAREAS_D" + std::to_string(desktop);
  auto list = long_property(dpy, root, name.c_str(), XA_CARDINAL);
  // Stops before an incomplete group: 10 values give two rectangles and the last two are ignored.
  for (size_t i = 0; i + 3 < list.size(); i += 4)
    out.per_monitor.push_back(Rect{static_cast<int>(list[i]), static_cast<int>(list[i + 1]),
                                   static_cast<int>(list[i + 2]), static_cast<int>(list[i + 3])});
  gdk_x11_display_error_trap_pop_ignored(display);
  return out;
}

}  // namespace

bool is_x11(GdkDisplay* display) { return display && GDK_IS_X11_DISPLAY(display); }

std::optional<WindowGeometry> window_geometry(GtkWindow* window) {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(window));
  // No GdkWindow exists until the window is realized, so there is nothing to measure yet.
  if (!g) return std::nullopt;
  if (GDK_IS_X11_WINDOW(g)) return x11_window_geometry(g);
  int scale = gdk_window_get_scale_factor(g);
  WindowGeometry out;
  int x = 0, y = 0;
  gdk_window_get_origin(g, &x, &y);
  out.inner = Rect{x * scale, y * scale, gdk_window_get_width(g) * scale, gdk_window_get_height(g) * scale};
  GdkRectangle frame{0, 0, 0, 0};
  gdk_window_get_frame_extents(g, &frame);
  out.outer = logical_rect_times(frame, scale);
  return out;
}

std::optional<Point> cursor_position(GdkDisplay* display) {
  if (is_x11(display)) {
    Display* dpy = GDK_DISPLAY_XDISPLAY(display);
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    // Fails when the pointer is on another screen of the display. The root coordinates are
    // physical already and must not be scaled.
    if (!XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &rx, &ry, &wx, &wy, &mask)) return std::nullopt;
    return Point{rx, ry};
  }
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::nullopt;
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // GDK reports logical coordinates here, so they are multiplied by the first monitor's scale.
  int scale = scale_of(display);
  return Point{x * scale, y * scale};
}

// Entry i of the result describes GDK's monitor i. The index functions below rely on that order,
// so entries must not be sorted or skipped.
std::vector<MonitorInfo> monitors(GdkDisplay* display) {
  int count = gdk_display_get_n_monitors(display);
  std::vector<Rect> logical, logical_areas;
  std::vector<int> scales;
  std::vector<bool> primary;
  for (int i = 0; i < count; ++i) {
    GdkMonitor* m = gdk_display_get_monitor(display, i);
    GdkRectangle r, a;
    gdk_monitor_get_geometry(m, &r);
    gdk_monitor_get_workarea(m, &a);
    logical.push_back(Rect{r.x, r.y, r.width, r.height});
    logical_areas.push_back(Rect{a.x, a.y, a.width, a.height});
    scales.push_back(gdk_monitor_get_scale_factor(m));
    primary.push_back(gdk_monitor_is_primary(m));
  }
  int scale = count > 0 ? scales[0] : 1;  // GDK's X11 backend has one scale for the whole screen
  std::vector<MonitorInfo> out;
  if (is_x11(display)) {
    std::vector<Rect> physical = randr_monitors(display);
    // With a single monitor and no RandR list, the whole X screen is that monitor. With several
    // there is no such shortcut, and match_physical gets an empty list.
    if (physical.empty() && count == 1) {
      Display* dpy = GDK_DISPLAY_XDISPLAY(display);
      physical.push_back(Rect{0, 0, DisplayWidth(dpy, DefaultScreen(dpy)), DisplayHeight(dpy, DefaultScreen(dpy))});
    }
    // The result is indexed by GDK's monitor number below, so it must hold one rectangle for each
    // logical one.
    std::vector<Rect> geometry = match_physical(logical, physical, scale);
    X11WorkAreas areas = x11_work_areas(display);
    for (int i = 0; i < count; ++i) {
      MonitorInfo info;
      info.geometry = geometry[i];
      info.work_area = work_area_for(geometry[i], primary[i], areas.desktop, areas.per_monitor);
      info.scale = scales[i];
      out.push_back(std::move(info));
    }
  } else {
    for (int i = 0; i < count; ++i) {
      MonitorInfo info;
      const Rect& r = logical[i];
      const Rect& a = logical_areas[i];
      // Each monitor is scaled by its own factor, position included: 1920x1080 at x = 1920 with
      // scale 2 becomes 3840x2160 at x = 3840.
      info.geometry = Rect{r.x * scales[i], r.y * scales[i], r.width * scales[i], r.height * scales[i]};
      info.work_area = Rect{a.x * scales[i], a.y * scales[i], a.width * scales[i], a.height * scales[i]};
      info.scale = scales[i];
      out.push_back(std::move(info));
    }
  }
  for (int i = 0; i < count; ++i) {
    const char* model = gdk_monitor_get_model(gdk_display_get_monitor(display, i));
    // A monitor without a model, or with an empty one, keeps the default name.
    if (model && *model) out[i].name = model;
  }
  return out;
}

std::optional<size_t> monitor_index_of_window(GtkWindow* window) {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(window));
  if (!g) return std::nullopt;
  GdkDisplay* display = gdk_window_get_display(g);
  // Monitors are compared by pointer, as GDK hands out the same object for the same monitor. A
  // null result skips the loop.
  GdkMonitor* m = gdk_display_get_monitor_at_window(display, g);
  for (int i = 0, n = gdk_display_get_n_monitors(display); m && i < n; ++i)
    if (gdk_display_get_monitor(display, i) == m) return static_cast<size_t>(i);
  return std::nullopt;
}

// Empty when GDK marks no monitor as primary, so callers must not assume that there is one.
std::optional<size_t> primary_monitor_index(GdkDisplay* display) {
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
    if (gdk_monitor_is_primary(gdk_display_get_monitor(display, i))) return static_cast<size_t>(i);
  return std::nullopt;
}

std::optional<unsigned long> x11_window_id(GtkWindow* window) {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(window));
  // Empty both for a window not yet realized and for one on a display other than X11.
  if (!g || !GDK_IS_X11_WINDOW(g)) return std::nullopt;
  return GDK_WINDOW_XID(g);
}

// Separates nothing published, which gives nullopt, from a published list, so that has_action
// knows when to use its fallback.
std::optional<std::vector<std::string>> allowed_actions(GtkWindow* window) {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(window));
  if (!g || !GDK_IS_X11_WINDOW(g)) return std::nullopt;
  GdkDisplay* display = gdk_window_get_display(g);
  Display* dpy = GDK_DISPLAY_XDISPLAY(display);
  gdk_x11_display_error_trap_push(display);
  auto atoms = long_property(dpy, GDK_WINDOW_XID(g), "_NET_WM_ALLOWED_ACTIONS", XA_ATOM);
  std::vector<std::string> names;
  for (long a : atoms) {
    XPtr<char> name(XGetAtomName(dpy, static_cast<Atom>(a)));
    // An atom the server cannot name is left out, and the others are kept.
    if (name) names.emplace_back(name.get());
  }
  gdk_x11_display_error_trap_pop_ignored(display);
  // Tested on the atoms and not the names, and only after the trap is removed. An empty property
  // counts as not published.
  if (atoms.empty()) return std::nullopt;
  return names;
}

}  // namespace fw
