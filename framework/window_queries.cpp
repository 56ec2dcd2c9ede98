// The window group: read-only queries of windows and the title bar's maximise toggle.
#include "framework/args.h"
#include "framework/window_queries.h"

#include "framework/theme.h"
#include "framework/window_system.h"

#include <algorithm>

namespace fw {

// An unknown label and a closed window give the same error. Without a label, caller must not be
// null.
Result<WindowRef> target_window(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto label = TRY(take_opt_text(call, "label"));
  WindowRef target = caller;
  if (label) {
    std::lock_guard lock(app.windows_lock);
    auto it = app.windows.find(*label);
    if (it == app.windows.end()) return err("window not found");
    // Copying the shared_ptr keeps the state alive after the lock is released, even if its entry
    // is erased.
    target = it->second;
  }
  // Also catches an entry whose window is still being built, since the state enters the map before
  // its widgets exist.
  if (!target->window) return err("window not found");
  return target;
}

// Falls back to GTK's size when there is no GdkWindow yet or the X server query failed. GTK counts
// in logical units, so 800x600 at scale 2 becomes 1600x1200. The position is then unknown and
// given as (0, 0), and the frame equals the client area.
PhysicalBounds physical_bounds(GtkWindow* window) {
  if (auto g = window_geometry(window)) return PhysicalBounds{g->inner, g->outer};
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  Rect r{0, 0, width * scale, height * scale};
  return PhysicalBounds{r, r};
}

std::string current_theme(GtkWidget* widget) {
  GtkSettings* settings = gtk_settings_get_for_screen(gtk_widget_get_screen(widget));
  char* name = nullptr;
  gboolean prefers_dark = FALSE;
  g_object_get(settings, "gtk-theme-name", &name, "gtk-application-prefer-dark-theme", &prefers_dark, nullptr);
  // g_object_get hands over a fresh copy of the string, which has to be freed; the smart pointer
  // does so on return.
  auto owned = base::GCharPtr::adopt(name);
  // An unset GTK_THEME is passed as nullopt and so stays distinct from one set to an empty string.
  const char* variable = g_getenv("GTK_THEME");
  return theme_kind(owned ? owned.get() : "", prefers_dark,
                    variable ? std::optional<std::string_view>(variable) : std::nullopt);
}

namespace {

// Resolves the target first and leaves with its error, so f only ever sees a state with an open
// window.
template <class F>
CommandResult on_target(AppState& app, const WindowRef& caller, const Invoke& call, F f) {
  auto target = TRY(target_window(app, caller, call));
  return ok(f(*target));
}

// Before the window is realized there are no state bits, so is_minimized and is_always_on_top
// answer false.
GdkWindowState gdk_state(const WindowState& w) {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w.window));
  return g ? gdk_window_get_state(g) : GdkWindowState(0);
}

// All the needed actions must be listed. A window allowed to maximise in one direction only does
// not count as maximisable; otherwise is the answer when no list is published.
bool has_action(GtkWindow* window, std::initializer_list<std::string_view> needed, bool otherwise) {
  auto actions = allowed_actions(window);
  if (!actions) return otherwise;
  return std::all_of(needed.begin(), needed.end(), [&](std::string_view a) {
    return std::find(actions->begin(), actions->end(), a) != actions->end();
  });
}

CommandResult list_windows(AppState& app, const WindowRef&, const Invoke&) {
  Json labels = Json::array();
  // Held over the whole loop, since windows can be added or erased under this lock.
  std::lock_guard lock(app.windows_lock);
  for (const auto& [label, w] : app.windows)
    if (w->window) labels.push_back(label);
  return ok(std::move(labels));
}

// A query of the target window's state.
template <Json (*Query)(WindowState&)>
CommandResult query(AppState& app, const WindowRef& caller, const Invoke& call) {
  // Query is a template argument, not a captured value, so each instance is a plain function whose
  // address fits the command table.
  return on_target(app, caller, call, Query);
}

Json scale_factor(WindowState& w) { return gtk_widget_get_scale_factor(GTK_WIDGET(w.window)); }
Json inner_position(WindowState& w) {
  // Before the window is shown this comes from the fallback in physical_bounds and gives (0, 0).
  Rect r = physical_bounds(w.window).inner;
  return position_json(r.x, r.y);
}
Json outer_position(WindowState& w) {
  Rect r = physical_bounds(w.window).outer;
  return position_json(r.x, r.y);
}
// Physical pixels, unlike WindowHandle::inner_size, which returns GTK's logical size: at scale 2 a
// window of 800x600 there is 1600x1200 here.
Json inner_size(WindowState& w) {
  Rect r = physical_bounds(w.window).inner;
  return size_json(r.width, r.height);
}
Json outer_size(WindowState& w) {
  Rect r = physical_bounds(w.window).outer;
  return size_json(r.width, r.height);
}
// Reads the flag that the window-state handler keeps up to date.
Json is_fullscreen(WindowState& w) { return w.fullscreen; }
Json is_maximized(WindowState& w) { return gtk_window_is_maximized(w.window) != 0; }
Json is_minimized(WindowState& w) { return (gdk_state(w) & GDK_WINDOW_STATE_ICONIFIED) != 0; }
Json is_focused(WindowState& w) { return gtk_window_is_active(w.window) != 0; }
Json is_decorated(WindowState& w) { return gtk_window_get_decorated(w.window) != 0; }
Json is_resizable(WindowState& w) { return gtk_window_get_resizable(w.window) != 0; }
// GTK keeps no setting for these two: the window manager's allowed actions say, where it publishes them.
Json is_maximizable(WindowState& w) {
  // Where no actions are published, the resizable setting decides, the same condition that
  // internal_maximize_toggle goes by.
  return has_action(w.window, {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"},
                    gtk_window_get_resizable(w.window) != 0);
}
// GTK has no setting to fall back on here, so the answer is true unless the window manager says
// otherwise.
Json is_minimizable(WindowState& w) { return has_action(w.window, {"_NET_WM_ACTION_MINIMIZE"}, true); }
Json is_closable(WindowState& w) { return gtk_window_get_deletable(w.window) != 0; }
Json is_visible(WindowState& w) { return gtk_widget_get_visible(GTK_WIDGET(w.window)) != 0; }
Json is_enabled(WindowState& w) { return gtk_widget_get_sensitive(GTK_WIDGET(w.window)) != 0; }
Json is_always_on_top(WindowState& w) { return (gdk_state(w) & GDK_WINDOW_STATE_ABOVE) != 0; }
Json title(WindowState& w) {
  // GTK returns null for a window that was given no title.
  const char* t = gtk_window_get_title(w.window);
  return std::string(t ? t : "");
}
Json theme(WindowState& w) { return current_theme(GTK_WIDGET(w.window)); }

CommandResult native_window_id(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto target = TRY(target_window(app, caller, call));
  // The display is tested first, so that a missing id below can only mean that the window has no
  // GdkWindow yet.
  if (!is_x11(gtk_widget_get_display(GTK_WIDGET(target->window))))
    return err("native_window_id: the display is not an X11 display");
  auto id = x11_window_id(target->window);
  if (!id) return err("native_window_id: the window is not shown yet");
  return ok(static_cast<uint64_t>(*id));
}

CommandResult native_display_id(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto target = TRY(target_window(app, caller, call));
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(target->window));
  if (!is_x11(display)) return err("native_display_id: the display is not an X11 display");
  // The name is copied because GDK keeps ownership of the string.
  return ok(std::string(gdk_display_get_name(display)));
}

// What a double click on the title bar does: only a resizable window changes.
CommandResult internal_maximize_toggle(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto target = TRY(target_window(app, caller, call));
  GtkWindow* window = target->window;
  // A fixed-size window is left alone and the command still succeeds.
  if (gtk_window_get_resizable(window)) {
    // The state is the last one GTK was told of. The change itself is up to the window manager, so
    // a query straight after may still give the old answer.
    if (gtk_window_is_maximized(window))
      gtk_window_unmaximize(window);
    else
      gtk_window_maximize(window);
  }
  return ok(nullptr);
}

}  // namespace

// A new state query needs a function from WindowState to Json and a row using query. A command
// that can fail by itself, like the two native ids, takes the full signature and calls
// target_window on its own.
void add_window_commands(CoreTable& t) {
  t.insert({{"plugin:window|list_windows", &list_windows},
            {"plugin:window|scale_factor", &query<&scale_factor>},
            {"plugin:window|inner_position", &query<&inner_position>},
            {"plugin:window|outer_position", &query<&outer_position>},
            {"plugin:window|inner_size", &query<&inner_size>},
            {"plugin:window|outer_size", &query<&outer_size>},
            {"plugin:window|is_fullscreen", &query<&is_fullscreen>},
            {"plugin:window|is_minimized", &query<&is_minimized>},
            {"plugin:window|is_maximized", &query<&is_maximized>},
            {"plugin:window|is_focused", &query<&is_focused>},
            {"plugin:window|is_decorated", &query<&is_decorated>},
            {"plugin:window|is_resizable", &query<&is_resizable>},
            {"plugin:window|is_maximizable", &query<&is_maximizable>},
            {"plugin:window|is_minimizable", &query<&is_minimizable>},
            {"plugin:window|is_closable", &query<&is_closable>},
            {"plugin:window|is_visible", &query<&is_visible>},
            {"plugin:window|is_enabled", &query<&is_enabled>},
            {"plugin:window|is_always_on_top", &query<&is_always_on_top>},
            {"plugin:window|title", &query<&title>},
            {"plugin:window|theme", &query<&theme>},
            {"plugin:window|native_window_id", &native_window_id},
            {"plugin:window|native_display_id", &native_display_id},
            {"plugin:window|internal_maximize_toggle", &internal_maximize_toggle}});
}

}  // namespace fw
