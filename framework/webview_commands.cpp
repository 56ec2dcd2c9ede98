// The webview group: the web views, their place in their window, and the developer tools toggle.
#include "framework/args.h"
#include "framework/window_queries.h"

namespace fw {

namespace {

CommandResult list_webviews(AppState& app, const WindowRef&, const Invoke&) {
  Json views = Json::array();
  std::lock_guard lock(app.windows_lock);
  for (const auto& [label, w] : app.windows)
    if (w->window) views.push_back(Json{{"label", label}, {"windowLabel", label}});
  return ok(std::move(views));
}

// The web view's allocation inside its window; GTK draws it at the window's scale, so the physical
// figures are exact multiples.
template <class F>
CommandResult on_allocation(AppState& app, const WindowRef& caller, const Invoke& call, F f) {
  auto target = TRY(target_window(app, caller, call));
  WindowState& w = *target;
  // A change of the window's content (a menu bar set or gone) is laid out at the next frame; do it now,
  // so a page that asks right after it gets the place it will be drawn at.
  gtk_container_check_resize(GTK_CONTAINER(w.window));
  GtkAllocation a;
  gtk_widget_get_allocation(GTK_WIDGET(w.webview), &a);
  return ok(f(a, gtk_widget_get_scale_factor(GTK_WIDGET(w.window))));
}

CommandResult webview_size(AppState& app, const WindowRef& caller, const Invoke& call) {
  return on_allocation(app, caller, call,
                       [](const GtkAllocation& a, int scale) { return size_json(a.width * scale, a.height * scale); });
}

CommandResult webview_position(AppState& app, const WindowRef& caller, const Invoke& call) {
  return on_allocation(app, caller, call,
                       [](const GtkAllocation& a, int scale) { return position_json(a.x * scale, a.y * scale); });
}

// Opens WebKit's inspector, or closes it when it is open. Only builds made with FW_DEVTOOLS have it.
CommandResult internal_devtools_toggle(AppState& app, const WindowRef& caller, const Invoke& call) {
  if (!app.devtools_enabled) return err("the developer tools are not part of this build");
  auto target = TRY(target_window(app, caller, call));
  WebKitWebView* view = target->webview;
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view), TRUE);
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
  if (webkit_web_inspector_get_web_view(inspector))
    webkit_web_inspector_close(inspector);
  else
    webkit_web_inspector_show(inspector);
  return ok(nullptr);
}

}  // namespace

void add_webview_commands(CoreTable& t) {
  t.insert({{"plugin:webview|list_webviews", &list_webviews},
            {"plugin:webview|webview_position", &webview_position},
            {"plugin:webview|webview_size", &webview_size},
            {"plugin:webview|internal_devtools_toggle", &internal_devtools_toggle}});
}

}  // namespace fw
