// Rectangles in physical pixels and the rules that turn the window system's figures into them.
// Pure: no GTK here, so the rules are tested without a display.
#pragma once

#include "framework/app.h"

#include <optional>
#include <string>
#include <vector>

namespace fw {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
  bool contains(Point p) const;
};

std::optional<Rect> intersect(const Rect& a, const Rect& b);

// What GDK reports for a physical rectangle at an integer scale (it divides, rounding toward zero).
Rect to_logical(const Rect& physical, int scale);

// The physical rectangles behind GDK's logical ones: for each logical rectangle, the first physical
// one not yet taken that GDK would report as it; logical * scale where none does.
std::vector<Rect> match_physical(const std::vector<Rect>& logical, const std::vector<Rect>& physical, int scale);

// A monitor's work area as GDK's X11 backend chooses it: a work area of the window manager's
// per-monitor list that lies inside the monitor, else (for the primary monitor only) the desktop's
// work area clipped to the monitor, else the whole monitor.
Rect work_area_for(const Rect& monitor, bool primary, const std::optional<Rect>& desktop_work_area,
                   const std::vector<Rect>& monitor_work_areas);

struct MonitorInfo {
  std::optional<std::string> name;
  Rect geometry;   // physical pixels
  Rect work_area;  // physical pixels
  int scale = 1;
};

Json size_json(int width, int height);
Json position_json(int x, int y);
// {name, position, size, workArea: {position, size}, scaleFactor}
Json monitor_json(const MonitorInfo& m);
// The monitor holding the point, or null.
Json monitor_at(const std::vector<MonitorInfo>& monitors, Point p);

}  // namespace fw
