/*
 * Works out monitor rectangles and work areas in physical pixels and writes them as the JSON that
 * pages receive. The functions keep no state, and "no result" is an empty optional or a JSON null.
 */
#include "framework/geometry.h"

#include <algorithm>

namespace fw {

// The right and bottom edges lie outside: with x 0 and width 100, 99 is inside and 100 is not, so
// a point where two monitors meet belongs to one of them.
bool Rect::contains(Point p) const {
  return p.x >= x && p.y >= y && p.x - x < width && p.y - y < height;
}

std::optional<Rect> intersect(const Rect& a, const Rect& b) {
  int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  int right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
  // Rectangles that merely touch do not intersect, so a returned rectangle has a positive width
  // and height.
  if (right <= left || bottom <= top) return std::nullopt;
  return Rect{left, top, right - left, bottom - top};
}

Rect to_logical(const Rect& physical, int scale) {
  if (scale < 1) scale = 1;
  return Rect{physical.x / scale, physical.y / scale, physical.width / scale, physical.height / scale};
}

std::vector<Rect> match_physical(const std::vector<Rect>& logical, const std::vector<Rect>& physical, int scale) {
  std::vector<bool> taken(physical.size(), false);
  std::vector<Rect> out;
  for (const Rect& l : logical) {
    std::optional<Rect> found;
    for (size_t i = 0; i < physical.size() && !found; ++i) {
      // Compares after scaling down because division loses the remainder: a width of 1367 at scale
      // 2 reads as 683, and doubling that gives 1366. `taken` lets two equal logical rectangles
      // find different physical ones.
      if (taken[i] || to_logical(physical[i], scale) != l) continue;
      taken[i] = true;
      found = physical[i];
    }
    out.push_back(found.value_or(Rect{l.x * scale, l.y * scale, l.width * scale, l.height * scale}));
  }
  return out;
}

Rect work_area_for(const Rect& monitor, bool primary, const std::optional<Rect>& desktop_work_area,
                   const std::vector<Rect>& monitor_work_areas) {
  // An area equal to its own intersection lies wholly inside the monitor. An empty area never
  // matches, since intersect gives nothing for it.
  for (const Rect& area : monitor_work_areas)
    if (intersect(area, monitor) == area) return area;
  if (primary && desktop_work_area)
    if (auto clipped = intersect(*desktop_work_area, monitor)) return *clipped;
  return monitor;
}

Json size_json(int width, int height) { return Json{{"width", width}, {"height", height}}; }
Json position_json(int x, int y) { return Json{{"x", x}, {"y", y}}; }

Json monitor_json(const MonitorInfo& m) {
  return Json{{"name", m.name ? Json(*m.name) : Json(nullptr)},
              {"position", position_json(m.geometry.x, m.geometry.y)},
              {"size", size_json(m.geometry.width, m.geometry.height)},
              {"workArea",
               Json{{"position", position_json(m.work_area.x, m.work_area.y)},
                    {"size", size_json(m.work_area.width, m.work_area.height)}}},
              {"scaleFactor", m.scale}};
}

Json monitor_at(const std::vector<MonitorInfo>& monitors, Point p) {
  for (const auto& m : monitors)
    if (m.geometry.contains(p)) return monitor_json(m);
  return nullptr;
}

}  // namespace fw
