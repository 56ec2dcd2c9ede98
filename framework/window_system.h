// What the window system says about windows, monitors and the pointer, in physical pixels. On X11 the
// figures are the X server's own (a size GDK divides by the scale cannot be multiplied back); on other
// displays they are GDK's logical figures times the scale. Main thread only.
#pragma once

#include "framework/geometry.h"

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

namespace fw {

struct WindowGeometry {
  Rect inner;  // the client area, in root coordinates
  Rect outer;  // with the window manager's frame
};

// Absent before the window is realised.
std::optional<WindowGeometry> window_geometry(GtkWindow* window);
std::optional<Point> cursor_position(GdkDisplay* display);

// Every monitor in GDK's order, and the index of the window's own and of the primary one.
std::vector<MonitorInfo> monitors(GdkDisplay* display);
std::optional<size_t> monitor_index_of_window(GtkWindow* window);
std::optional<size_t> primary_monitor_index(GdkDisplay* display);

bool is_x11(GdkDisplay* display);
// The X11 window id of the window's top level (absent before it is realised or off X11).
std::optional<unsigned long> x11_window_id(GtkWindow* window);

// The window manager's allowed actions for the window (_NET_WM_ALLOWED_ACTIONS), by atom name;
// absent when it publishes none.
std::optional<std::vector<std::string>> allowed_actions(GtkWindow* window);

}  // namespace fw
