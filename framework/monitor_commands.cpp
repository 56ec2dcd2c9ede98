// The window group's monitor and pointer queries, in physical pixels.
#include "framework/args.h"
#include "framework/window_queries.h"
#include "framework/window_system.h"

#include <cmath>

namespace fw {

namespace {

GdkDisplay* display_of(const WindowRef& caller) {
  return caller->window ? gtk_widget_get_display(GTK_WIDGET(caller->window)) : gdk_display_get_default();
}

Json monitor_by_index(GdkDisplay* display, std::optional<size_t> index) {
  if (!index) return nullptr;
  auto all = monitors(display);
  return *index < all.size() ? monitor_json(all[*index]) : Json(nullptr);
}

CommandResult current_monitor(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto target = TRY(target_window(app, caller, call));
  GtkWindow* window = target->window;
  return ok(monitor_by_index(gtk_widget_get_display(GTK_WIDGET(window)), monitor_index_of_window(window)));
}

CommandResult primary_monitor(AppState&, const WindowRef& caller, const Invoke&) {
  GdkDisplay* display = display_of(caller);
  return ok(monitor_by_index(display, primary_monitor_index(display)));
}

CommandResult available_monitors(AppState&, const WindowRef& caller, const Invoke&) {
  Json list = Json::array();
  for (const auto& m : monitors(display_of(caller))) list.push_back(monitor_json(m));
  return ok(std::move(list));
}

Result<int> take_coordinate(const Invoke& call, std::string_view key) {
  auto v = TRY(take_opt_f64(call, key));
  if (!v)
    return err("invalid args `" + std::string(key) + "` for command `" + call.cmd + "`: command " + call.cmd +
               " missing required key " + std::string(key));
  double d = *v;
  if (!std::isfinite(d) || std::fabs(d) > 1e9)
    return err("invalid args `" + std::string(key) + "` for command `" + call.cmd + "`: not a screen coordinate");
  return static_cast<int>(std::floor(d));
}

CommandResult monitor_from_point(AppState&, const WindowRef& caller, const Invoke& call) {
  auto x = TRY(take_coordinate(call, "x"));
  auto y = TRY(take_coordinate(call, "y"));
  return ok(monitor_at(monitors(display_of(caller)), Point{x, y}));
}

CommandResult cursor(AppState&, const WindowRef& caller, const Invoke&) {
  auto p = cursor_position(display_of(caller));
  if (!p) return err("cursor_position: the pointer is on another screen");
  return ok(position_json(p->x, p->y));
}

}  // namespace

void add_monitor_commands(CoreTable& t) {
  t.insert({{"plugin:window|current_monitor", &current_monitor},
            {"plugin:window|primary_monitor", &primary_monitor},
            {"plugin:window|available_monitors", &available_monitors},
            {"plugin:window|monitor_from_point", &monitor_from_point},
            {"plugin:window|cursor_position", &cursor}});
}

}  // namespace fw
