#include "framework/app_events.h"

#include "framework/app_state.h"
#include "framework/core_state.h"
#include "framework/window_queries.h"

#include <array>

namespace fw {

namespace {

constexpr std::array<std::string_view, 7> kEvents{"focus", "blur", "resize", "move", "scale-change", "theme-changed",
                                                  "state-change"};

Json state_json(GdkWindowState s) {
  return Json{{"maximized", (s & GDK_WINDOW_STATE_MAXIMIZED) != 0},
              {"minimized", (s & GDK_WINDOW_STATE_ICONIFIED) != 0},
              {"fullscreen", (s & GDK_WINDOW_STATE_FULLSCREEN) != 0}};
}

}  // namespace

bool is_app_event(std::string_view name) {
  for (auto e : kEvents)
    if (e == name) return true;
  return false;
}

struct AppEvents::Watch {
  std::weak_ptr<AppState> app;
  std::weak_ptr<WindowState> window;
  uint64_t view_id = 0;
  Rect last_inner;
  int last_scale = 1;
  std::string last_theme;
  Json last_state;
  // Declared last: disconnected before the figures above go.
  std::vector<std::unique_ptr<SignalConnection>> connections;

  void deliver(std::string_view event, const Json& payload) {
    auto a = app.lock();
    auto w = window.lock();
    if (!a || !w || !w->window) return;
    auto& subs = core_state(*a).events.subscriptions_;
    auto view = subs.find(view_id);
    if (view == subs.end()) return;
    auto e = view->second.find(event);
    if (e == view->second.end() || e->second.empty()) return;
    emit_on_main(*a, std::string(kAppEventPrefix) + std::string(event), payload, &w->label);
  }

  GtkWindow* gtk_window() {
    auto w = window.lock();
    return w ? w->window : nullptr;
  }

  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<Watch*>(data)->deliver("focus", nullptr);
    return FALSE;
  }
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<Watch*>(data)->deliver("blur", nullptr);
    return FALSE;
  }
  static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<Watch*>(data);
    GtkWindow* w = self->gtk_window();
    if (!w) return FALSE;
    Rect inner = physical_bounds(w).inner;
    Rect before = std::exchange(self->last_inner, inner);
    if (inner.width != before.width || inner.height != before.height)
      self->deliver("resize", size_json(inner.width, inner.height));
    if (inner.x != before.x || inner.y != before.y) self->deliver("move", position_json(inner.x, inner.y));
    return FALSE;
  }
  static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* self = static_cast<Watch*>(data);
    Json now = state_json(event->new_window_state);
    if (now != self->last_state) {
      self->last_state = now;
      self->deliver("state-change", now);
    }
    return FALSE;
  }
  static void on_scale(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<Watch*>(data);
    GtkWindow* w = self->gtk_window();
    if (!w) return;
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
    if (scale == std::exchange(self->last_scale, scale)) return;
    Rect inner = physical_bounds(w).inner;
    self->deliver("scale-change", Json{{"scaleFactor", scale}, {"size", size_json(inner.width, inner.height)}});
  }
  static void on_theme(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<Watch*>(data);
    GtkWindow* w = self->gtk_window();
    if (!w) return;
    std::string theme = current_theme(GTK_WIDGET(w));
    if (theme == self->last_theme) return;
    self->last_theme = theme;
    self->deliver("theme-changed", theme);
  }
};

AppEvents::AppEvents() = default;
AppEvents::~AppEvents() = default;

Result<uint64_t> AppEvents::subscribe(const std::shared_ptr<WindowState>& window, const std::string& event) {
  if (!is_app_event(event)) {
    std::string known;
    for (auto e : kEvents) known += (known.empty() ? "" : ", ") + std::string(e);
    return err("unknown application event `" + event + "` (known: " + known + ")");
  }
  if (!window->window) return err("window not found");
  auto& watch = watches_[window->view_id];
  if (!watch) {
    watch = std::make_unique<Watch>();
    watch->app = window->app;
    watch->window = window;
    watch->view_id = window->view_id;
    GtkWindow* w = window->window;
    watch->last_inner = physical_bounds(w).inner;
    watch->last_scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
    watch->last_theme = current_theme(GTK_WIDGET(w));
    GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w));
    watch->last_state = state_json(g ? gdk_window_get_state(g) : GdkWindowState(0));
    auto connect = [&](gpointer instance, const char* signal, GCallback cb) {
      watch->connections.push_back(
          std::make_unique<SignalConnection>(instance, g_signal_connect(instance, signal, cb, watch.get())));
    };
    connect(w, "focus-in-event", G_CALLBACK(&Watch::on_focus_in));
    connect(w, "focus-out-event", G_CALLBACK(&Watch::on_focus_out));
    connect(w, "configure-event", G_CALLBACK(&Watch::on_configure));
    connect(w, "window-state-event", G_CALLBACK(&Watch::on_state));
    connect(w, "notify::scale-factor", G_CALLBACK(&Watch::on_scale));
    GtkSettings* settings = gtk_settings_get_for_screen(gtk_widget_get_screen(GTK_WIDGET(w)));
    connect(settings, "notify::gtk-theme-name", G_CALLBACK(&Watch::on_theme));
    connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(&Watch::on_theme));
  }
  uint64_t id = next_id_++;
  subscriptions_[window->view_id][event].insert(id);
  return id;
}

Result<void> AppEvents::unsubscribe(uint64_t view_id, const std::string& event, uint64_t id) {
  auto view = subscriptions_.find(view_id);
  auto missing = err("no listener " + std::to_string(id) + " of the application event `" + event + "` in this page");
  if (view == subscriptions_.end()) return missing;
  auto e = view->second.find(event);
  if (e == view->second.end() || !e->second.erase(id)) return missing;
  if (e->second.empty()) view->second.erase(e);
  if (view->second.empty()) {
    subscriptions_.erase(view);
    watches_.erase(view_id);
  }
  return {};
}

void AppEvents::forget_view(uint64_t view_id) {
  subscriptions_.erase(view_id);
  watches_.erase(view_id);
}

size_t AppEvents::subscriptions_of(uint64_t view_id) const {
  auto view = subscriptions_.find(view_id);
  if (view == subscriptions_.end()) return 0;
  size_t n = 0;
  for (const auto& [event, ids] : view->second) n += ids.size();
  return n;
}

}  // namespace fw
