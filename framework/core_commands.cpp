#include "framework/core_commands.h"

#include "framework/args.h"
#include "framework/path_helpers.h"

#include <unordered_map>

namespace fw {

namespace {

using WindowRef = std::shared_ptr<WindowState>;
using Core = CommandResult (*)(AppState& app, const WindowRef& caller, const Invoke& call);

CommandResult fail(const Error& e) { return CommandResult::failure(e.message); }
CommandResult ok(Json v) { return CommandResult::success(std::move(v)); }

Result<uint64_t> take_u64(const Invoke& call, std::string_view key) {
  auto v = take_opt_u64(call, key);
  if (!v) return err(v.error());
  if (!*v)
    return err("invalid args `" + std::string(key) + "` for command `" + call.cmd + "`: command " + call.cmd +
               " missing required key " + std::string(key));
  return **v;
}

Result<std::string> take_event_name(const Invoke& call) {
  auto name = take_text(call, "event");
  if (!name) return name;
  if (name->empty()) return err("invalid args `event` for command `" + call.cmd + "`: the event name is empty");
  return name;
}

Json value_of(const Invoke& call, std::string_view key) {
  const auto* payload = std::get_if<Json>(&call.payload);
  if (!payload || !payload->is_object()) return nullptr;
  auto it = payload->find(key);
  return it == payload->end() ? Json(nullptr) : *it;
}

Result<std::vector<std::string>> take_texts(const Invoke& call, std::string_view key) {
  if (std::holds_alternative<std::string>(call.payload)) {
    auto bytes = take_text(call, key);  // gives the bytes-payload rejection
    return err(bytes.error());
  }
  Json v = value_of(call, key);
  std::string prefix = "invalid args `" + std::string(key) + "` for command `" + call.cmd + "`: ";
  if (v.is_null()) return err(prefix + "command " + call.cmd + " missing required key " + std::string(key));
  if (!v.is_array()) return err(prefix + "invalid type: expected a sequence of strings");
  std::vector<std::string> out;
  for (const auto& item : v) {
    if (!item.is_string()) return err(prefix + "invalid type: expected a sequence of strings");
    out.push_back(item.get<std::string>());
  }
  return out;
}

// ---- event --------------------------------------------------------------------------------------

CommandResult event_listen(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto event = take_event_name(call);
  if (!event) return fail(err(event.error()));
  auto handler = take_u64(call, "handler");
  if (!handler) return fail(err(handler.error()));
  app.listeners.listen(caller->view_id, *event, *handler);
  return ok(*handler);
}

CommandResult event_unlisten(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto event = take_event_name(call);
  if (!event) return fail(err(event.error()));
  auto handler = take_u64(call, "handler");
  if (!handler) return fail(err(handler.error()));
  app.listeners.unlisten(caller->view_id, *event, *handler);
  return ok(nullptr);
}

CommandResult event_emit(AppState& app, const WindowRef&, const Invoke& call) {
  auto event = take_event_name(call);
  if (!event) return fail(err(event.error()));
  emit_on_main(app, *event, value_of(call, "payload"), nullptr);
  return ok(nullptr);
}

CommandResult event_emit_to(AppState& app, const WindowRef&, const Invoke& call) {
  auto event = take_event_name(call);
  if (!event) return fail(err(event.error()));
  Json target = value_of(call, "target");
  std::string label;
  if (target.is_string())
    label = target.get<std::string>();
  else if (target.is_object() && target.contains("label") && target["label"].is_string())
    label = target["label"].get<std::string>();
  else
    return CommandResult::failure("invalid args `target` for command `" + call.cmd +
                                  "`: expected a label or an object with a label");
  emit_on_main(app, *event, value_of(call, "payload"), &label);
  return ok(nullptr);
}

// ---- app ----------------------------------------------------------------------------------------

CommandResult app_name(AppState& app, const WindowRef&, const Invoke&) { return ok(app.context.config.product_name); }
CommandResult app_version(AppState& app, const WindowRef&, const Invoke&) { return ok(app.context.config.version); }
CommandResult app_identifier(AppState& app, const WindowRef&, const Invoke&) {
  return ok(app.context.config.identifier);
}
CommandResult app_framework_version(AppState&, const WindowRef&, const Invoke&) { return ok(kFrameworkVersion); }
CommandResult app_multiple_windows(AppState&, const WindowRef&, const Invoke&) { return ok(true); }

// ---- path ---------------------------------------------------------------------------------------

template <class F>
CommandResult on_path(const Invoke& call, F f) {
  auto path = take_text(call, "path");
  if (!path) return fail(err(path.error()));
  return ok(f(*path));
}

CommandResult path_resolve_directory(AppState& app, const WindowRef&, const Invoke& call) {
  auto name = take_text(call, "directory");
  if (!name) return fail(err(name.error()));
  auto extra = take_opt_text(call, "path");
  if (!extra) return fail(err(extra.error()));
  auto dir = paths::directory(*name, app.context.config.identifier);
  if (!dir) return CommandResult::failure("unknown or unavailable directory " + *name);
  if (*extra && !(*extra)->empty()) return ok(paths::resolve({**extra}, *dir));
  return ok(*dir);
}
CommandResult path_resolve(AppState&, const WindowRef&, const Invoke& call) {
  auto parts = take_texts(call, "paths");
  if (!parts) return fail(err(parts.error()));
  auto cwd = GCharPtr::adopt(g_get_current_dir());
  return ok(paths::resolve(*parts, cwd.get()));
}
CommandResult path_join(AppState&, const WindowRef&, const Invoke& call) {
  auto parts = take_texts(call, "paths");
  if (!parts) return fail(err(parts.error()));
  return ok(paths::join(*parts));
}
CommandResult path_normalize(AppState&, const WindowRef&, const Invoke& call) {
  return on_path(call, [](const std::string& p) { return paths::normalize(p); });
}
CommandResult path_dirname(AppState&, const WindowRef&, const Invoke& call) {
  return on_path(call, [](const std::string& p) { return paths::dirname(p); });
}
CommandResult path_extname(AppState&, const WindowRef&, const Invoke& call) {
  return on_path(call, [](const std::string& p) { return paths::extname(p); });
}
CommandResult path_is_absolute(AppState&, const WindowRef&, const Invoke& call) {
  return on_path(call, [](const std::string& p) { return paths::is_absolute(p); });
}
CommandResult path_basename(AppState&, const WindowRef&, const Invoke& call) {
  auto ext = take_opt_text(call, "ext");
  if (!ext) return fail(err(ext.error()));
  std::string strip = ext->value_or("");
  return on_path(call, [&](const std::string& p) { return paths::basename(p, strip); });
}

// ---- window and webview queries -----------------------------------------------------------------

// The window named by the optional "label" argument, else the caller's.
Result<WindowRef> target_window(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto label = take_opt_text(call, "label");
  if (!label) return err(label.error());
  WindowRef target = caller;
  if (*label) {
    std::lock_guard lock(app.windows_lock);
    auto it = app.windows.find(**label);
    if (it == app.windows.end()) return err("window not found");
    target = it->second;
  }
  if (!target->window) return err("window not found");
  return target;
}

template <class F>
CommandResult on_target(AppState& app, const WindowRef& caller, const Invoke& call, F f) {
  auto target = target_window(app, caller, call);
  if (!target) return CommandResult::failure(target.error());
  return ok(f(**target));
}

int scale_of(const WindowState& w) { return gtk_widget_get_scale_factor(GTK_WIDGET(w.window)); }

Json size_json(int width, int height, int scale) { return Json{{"width", width * scale}, {"height", height * scale}}; }
Json position_json(int x, int y, int scale) { return Json{{"x", x * scale}, {"y", y * scale}}; }

GdkWindowState gdk_state(const WindowState& w) {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w.window));
  return g ? gdk_window_get_state(g) : GdkWindowState(0);
}

CommandResult window_list(AppState& app, const WindowRef&, const Invoke&) {
  Json labels = Json::array();
  std::lock_guard lock(app.windows_lock);
  for (const auto& [label, w] : app.windows)
    if (w->window) labels.push_back(label);
  return ok(std::move(labels));
}
CommandResult window_scale_factor(AppState& app, const WindowRef& caller, const Invoke& call) {
  return on_target(app, caller, call, [](WindowState& w) { return Json(scale_of(w)); });
}
CommandResult window_inner_size(AppState& app, const WindowRef& caller, const Invoke& call) {
  return on_target(app, caller, call, [](WindowState& w) {
    int width = 0, height = 0;
    gtk_window_get_size(w.window, &width, &height);
    return size_json(width, height, scale_of(w));
  });
}
CommandResult window_outer_size(AppState& app, const WindowRef& caller, const Invoke& call) {
  return on_target(app, caller, call, [](WindowState& w) {
    GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w.window));
    GdkRectangle frame{0, 0, 0, 0};
    if (g)
      gdk_window_get_frame_extents(g, &frame);
    else
      gtk_window_get_size(w.window, &frame.width, &frame.height);
    return size_json(frame.width, frame.height, scale_of(w));
  });
}
CommandResult window_inner_position(AppState& app, const WindowRef& caller, const Invoke& call) {
  return on_target(app, caller, call, [](WindowState& w) {
    int x = 0, y = 0;
    if (GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w.window))) gdk_window_get_origin(g, &x, &y);
    return position_json(x, y, scale_of(w));
  });
}
CommandResult window_outer_position(AppState& app, const WindowRef& caller, const Invoke& call) {
  return on_target(app, caller, call, [](WindowState& w) {
    GdkRectangle frame{0, 0, 0, 0};
    if (GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w.window))) gdk_window_get_frame_extents(g, &frame);
    return position_json(frame.x, frame.y, scale_of(w));
  });
}
CommandResult window_is_fullscreen(AppState& app, const WindowRef& caller, const Invoke& call) {
  return on_target(app, caller, call, [](WindowState& w) { return Json(w.fullscreen); });
}
CommandResult window_is_maximized(AppState& app, const WindowRef& caller, const Invoke& call) {
  return on_target(app, caller, call, [](WindowState& w) { return Json(gtk_window_is_maximized(w.window) != 0); });
}
CommandResult window_is_minimized(AppState& app, const WindowRef& caller, const Invoke& call) {
  return on_target(app, caller, call,
                   [](WindowState& w) { return Json((gdk_state(w) & GDK_WINDOW_STATE_ICONIFIED) != 0); });
}
CommandResult window_is_focused(AppState& app, const WindowRef& caller, const Invoke& call) {
  return on_target(app, caller, call, [](WindowState& w) { return Json(gtk_window_is_active(w.window) != 0); });
}
CommandResult window_is_decorated(AppState& app, const WindowRef& caller, const Invoke& call) {
  return on_target(app, caller, call, [](WindowState& w) { return Json(gtk_window_get_decorated(w.window) != 0); });
}
CommandResult window_is_resizable(AppState& app, const WindowRef& caller, const Invoke& call) {
  return on_target(app, caller, call, [](WindowState& w) { return Json(gtk_window_get_resizable(w.window) != 0); });
}
CommandResult window_is_closable(AppState& app, const WindowRef& caller, const Invoke& call) {
  return on_target(app, caller, call, [](WindowState& w) { return Json(gtk_window_get_deletable(w.window) != 0); });
}
CommandResult window_is_visible(AppState& app, const WindowRef& caller, const Invoke& call) {
  return on_target(app, caller, call,
                   [](WindowState& w) { return Json(gtk_widget_get_visible(GTK_WIDGET(w.window)) != 0); });
}
CommandResult window_is_enabled(AppState& app, const WindowRef& caller, const Invoke& call) {
  return on_target(app, caller, call,
                   [](WindowState& w) { return Json(gtk_widget_get_sensitive(GTK_WIDGET(w.window)) != 0); });
}
CommandResult window_is_always_on_top(AppState& app, const WindowRef& caller, const Invoke& call) {
  return on_target(app, caller, call,
                   [](WindowState& w) { return Json((gdk_state(w) & GDK_WINDOW_STATE_ABOVE) != 0); });
}
CommandResult window_title(AppState& app, const WindowRef& caller, const Invoke& call) {
  return on_target(app, caller, call, [](WindowState& w) {
    const char* t = gtk_window_get_title(w.window);
    return Json(std::string(t ? t : ""));
  });
}

CommandResult webview_list(AppState& app, const WindowRef&, const Invoke&) {
  Json views = Json::array();
  std::lock_guard lock(app.windows_lock);
  for (const auto& [label, w] : app.windows)
    if (w->window) views.push_back(Json{{"label", label}, {"windowLabel", label}});
  return ok(std::move(views));
}
CommandResult webview_size(AppState& app, const WindowRef& caller, const Invoke& call) {
  return on_target(app, caller, call, [](WindowState& w) {
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(w.webview), &a);
    return size_json(a.width, a.height, scale_of(w));
  });
}
CommandResult webview_position(AppState& app, const WindowRef& caller, const Invoke& call) {
  return on_target(app, caller, call, [](WindowState& w) {
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(w.webview), &a);
    return position_json(a.x, a.y, scale_of(w));
  });
}

const std::unordered_map<std::string_view, Core>& table() {
  static const std::unordered_map<std::string_view, Core> t = {
      {"plugin:event|listen", &event_listen},
      {"plugin:event|unlisten", &event_unlisten},
      {"plugin:event|emit", &event_emit},
      {"plugin:event|emit_to", &event_emit_to},
      {"plugin:app|name", &app_name},
      {"plugin:app|version", &app_version},
      {"plugin:app|identifier", &app_identifier},
      {"plugin:app|framework_version", &app_framework_version},
      {"plugin:app|supports_multiple_windows", &app_multiple_windows},
      {"plugin:path|resolve_directory", &path_resolve_directory},
      {"plugin:path|resolve", &path_resolve},
      {"plugin:path|normalize", &path_normalize},
      {"plugin:path|join", &path_join},
      {"plugin:path|dirname", &path_dirname},
      {"plugin:path|extname", &path_extname},
      {"plugin:path|basename", &path_basename},
      {"plugin:path|is_absolute", &path_is_absolute},
      {"plugin:window|list_windows", &window_list},
      {"plugin:window|scale_factor", &window_scale_factor},
      {"plugin:window|inner_size", &window_inner_size},
      {"plugin:window|outer_size", &window_outer_size},
      {"plugin:window|inner_position", &window_inner_position},
      {"plugin:window|outer_position", &window_outer_position},
      {"plugin:window|is_fullscreen", &window_is_fullscreen},
      {"plugin:window|is_maximized", &window_is_maximized},
      {"plugin:window|is_minimized", &window_is_minimized},
      {"plugin:window|is_focused", &window_is_focused},
      {"plugin:window|is_decorated", &window_is_decorated},
      {"plugin:window|is_resizable", &window_is_resizable},
      {"plugin:window|is_closable", &window_is_closable},
      {"plugin:window|is_visible", &window_is_visible},
      {"plugin:window|is_enabled", &window_is_enabled},
      {"plugin:window|is_always_on_top", &window_is_always_on_top},
      {"plugin:window|title", &window_title},
      {"plugin:webview|list_webviews", &webview_list},
      {"plugin:webview|webview_size", &webview_size},
      {"plugin:webview|webview_position", &webview_position},
  };
  return t;
}

}  // namespace

std::optional<CommandResult> serve_core_command(const std::shared_ptr<AppState>& app, const WindowRef& caller,
                                                const Invoke& call) {
  auto it = table().find(call.cmd);
  if (it == table().end()) return std::nullopt;
  return it->second(*app, caller, call);
}

}  // namespace fw
