// Helpers the window, monitor and app-event commands share. Main thread only.
#pragma once

#include "framework/core_command_table.h"
#include "framework/geometry.h"

namespace fw {

// The window named by the optional "label" argument, else the caller's; it must still be open.
Result<WindowRef> target_window(AppState& app, const WindowRef& caller, const Invoke& call);

// The client area and the frame in physical pixels; from GTK's own figures before the window is shown.
struct PhysicalBounds {
  Rect inner;
  Rect outer;
};
PhysicalBounds physical_bounds(GtkWindow* window);

// "light" or "dark" for the screen the widget is on.
std::string current_theme(GtkWidget* widget);

}  // namespace fw
