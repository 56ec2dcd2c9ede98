// Windows: building a window with its web view and scripts, and the WindowHandle operations.
#include "framework/app_state.h"
#include "framework/bridge.h"
#include "framework/core_state.h"
#include "framework/main_thread.h"
#include "framework/web_context.h"

#include <cmath>
#include <tuple>

namespace fw {

namespace {

using WindowRef = std::shared_ptr<WindowState>;

// Signal user data: a reference to the window state, dropped when the signal is disconnected.
gpointer hold(const WindowRef& s) { return std::make_unique<WindowRef>(s).release(); }
// GLib calls this once the closure of a connection is finalized; the unique_ptr takes back what
// hold released, so each connection gives up exactly the reference it took.
void drop(gpointer data, GClosure*) { std::unique_ptr<WindowRef> owned(static_cast<WindowRef*>(data)); }
const WindowRef& ref(gpointer data) { return *static_cast<WindowRef*>(data); }

// The handler's type is erased by G_CALLBACK, so the compiler cannot check it against the signal:
// its parameters and return type must match what the signal emits. Each connection holds a
// shared_ptr of its own, so the window state outlives its widgets for as long as a handler can
// still run.
template <class F>
void connect(gpointer instance, const char* signal, F handler, const WindowRef& s) {
  g_signal_connect_data(instance, signal, G_CALLBACK(handler), hold(s), &drop, GConnectFlags(0));
}

// Calls the listeners in the order they registered. A listener that closes the window makes
// on_destroy clear the original list, which the copy survives too.
void notify_listeners(WindowState& s, WindowEvent e) {
  // A listener may register another one; iterate over a copy.
  auto listeners = s.event_listeners;
  for (auto& fn : listeners) {
    try {
      // The caller is a GLib signal emission. An exception must not unwind through its C frames,
      // so it stops here and the remaining listeners still run.
      fn(e);
    } catch (...) {
      g_warning("a window event listener failed");
    }
  }
}

// Returning FALSE lets GTK go on with its own focus handling; TRUE would end the emission here.
gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  notify_listeners(*ref(data), WindowEvent::FocusIn);
  return FALSE;
}
gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  notify_listeners(*ref(data), WindowEvent::FocusOut);
  return FALSE;
}
gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  // The flag is kept from these events because GTK 3 has no getter for the fullscreen state. Both
  // WindowHandle::is_fullscreen and the window query read it, so they report what the window
  // system confirmed and not what set_fullscreen last asked for.
  ref(data)->fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // Until the commit the old document is still in place and its handlers must keep working, so the
  // earlier load events are ignored.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  // A new document: the old page's event handlers are gone with it.
  const WindowRef& s = ref(data);
  if (auto app = s->app.lock()) {
    app->listeners.forget_view(s->view_id);
    page_document_gone(*app, s->view_id);
  }
}

void on_destroy(GtkWidget*, gpointer data) {
  // A copy, not a reference into the signal data: the state has to stay alive while its entry in
  // the map is erased below.
  WindowRef s = ref(data);
  // A null window marks a state already torn down, so a further destroy emission does nothing.
  if (!s->window) return;
  // From here on live_window refuses this state, so an operation queued earlier for the main
  // thread ends in an error and does not touch a dead widget.
  s->window = nullptr;
  s->content = nullptr;
  s->webview = nullptr;
  s->event_listeners.clear();
  auto app = s->app.lock();
  if (!app) return;
  app->listeners.forget_view(s->view_id);
  bool none_left = false;
  {
    std::lock_guard lock(app->windows_lock);
    auto it = app->windows.find(s->label);
    // Only an entry holding this very state is erased, not merely one under the same label.
    if (it != app->windows.end() && it->second == s) app->windows.erase(it);
    none_left = app->windows.empty();
  }
  // Called after the block above has released windows_lock.
  page_document_gone(*app, s->view_id);
  // The application ends with its last window.
  if (none_left && g_main_loop_is_running(app->loop) && !app->exit_requested.exchange(true)) {
    app->exit_code.store(0);
    g_main_loop_quit(app->loop);
  }
}

// Scripts are injected at document start, ahead of the page's own. The manager takes its own
// reference to the script, so the one created here is given back at the end.
void add_script(WebKitUserContentManager* content, const std::string& source, bool top_frame_only) {
  auto frames = top_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES;
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// Rounds to the nearest integer, halves away from zero: 800.5 becomes 801. Callers check
// valid_size first, which keeps the value within the range of int.
int to_pixels(double v) { return static_cast<int>(std::lround(v)); }

// The finite tests reject NaN and infinities. The limits apply before rounding, so 0.6 is refused
// although to_pixels would make it 1.
bool valid_size(double w, double h) { return std::isfinite(w) && std::isfinite(h) && w >= 1 && h >= 1 && w <= 65535 && h <= 65535; }

// Runs op on the live window on the main thread, waiting for it when called from elsewhere.
template <class T>
Result<T> on_window(const WindowRef& s, std::function<Result<T>(WindowState&)> op) {
  // The state holds its application weakly. The lock keeps the application alive until the
  // operation has returned.
  auto app = s->app.lock();
  if (!app) return err("the application is gone");
  return run_on_main<T>(*app, [s, op = std::move(op)]() -> Result<T> {
    // Liveness is tested inside the task and not before queuing it, since the window may be
    // destroyed while the task waits its turn.
    auto live = TRY(live_window(s));
    return op(*live);
  });
}

// Adapts an operation without a result to on_window, which needs a value type; the bool is a
// filler and is dropped. An error from on_window is passed on.
Result<void> on_window_void(const WindowRef& s, std::function<void(WindowState&)> op) {
  auto done = on_window<bool>(s, [op = std::move(op)](WindowState& w) -> Result<bool> {
    op(w);
    return true;
  });
  if (!done) return err(done.error());
  return {};
}

// What one running clear carries to its callback. The reference keeps the window state valid even
// if the window is destroyed before WebKit answers.
struct ClearJob {
  WindowRef window;
  std::shared_ptr<std::promise<Result<void>>> done;  // empty when nobody waits
};

void on_cleared(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes back the ownership that start_clear released, so the job is freed on leaving.
  std::unique_ptr<ClearJob> job(static_cast<ClearJob*>(data));
  base::GErrorPtr error;
  bool ok = webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, error.out());
  WindowState& s = *job->window;
  // Only the last clear to finish starts the postponed navigation. With two running, the first
  // callback takes the count from 2 to 1 and leaves the address alone; the second reaches 0 and
  // loads it. A failed clear counts as finished too, otherwise the navigation would wait forever.
  if (--s.clears_in_progress == 0 && s.deferred_uri) {
    std::string uri = std::move(*s.deferred_uri);
    s.deferred_uri.reset();
    // The window may have been closed during the clear; on_destroy then left webview null and the
    // address is dropped.
    if (s.webview) webkit_web_view_load_uri(s.webview, uri.c_str());
  }
  if (job->done) job->done->set_value(ok ? Result<void>() : Result<void>(err(base::message_of(error))));
}

// Must run on the main thread, as live_window asserts. If the window is gone, the promise gets the
// error at once and nothing is counted.
void start_clear(const WindowRef& s, std::shared_ptr<std::promise<Result<void>>> done) {
  auto live = live_window(s);
  if (!live) {
    if (done) done->set_value(err(live.error()));
    return;
  }
  WebKitWebsiteDataManager* manager = webkit_web_view_get_website_data_manager(s->webview);
  // Counted before the request is made, so a navigation from now on is held back until on_cleared
  // brings the count down.
  ++s->clears_in_progress;
  auto job = std::make_unique<ClearJob>(ClearJob{s, std::move(done)});
  // A timespan of 0 means data of any age. The released job belongs to on_cleared from here.
  webkit_website_data_manager_clear(manager, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, &on_cleared, job.release());
}

}  // namespace

// The gate for main-thread work on the widgets. Destruction also happens on this thread, so the
// pointers stay valid until control returns to the main loop or the window is destroyed by the
// caller itself. The result is a bare pointer: the caller must keep its shared_ptr.
Result<WindowState*> live_window(const std::shared_ptr<WindowState>& s) {
  FW_ASSERT_MAIN_THREAD();
  if (!s || !s->window || !s->webview) return err("the window is gone");
  return s.get();
}

Result<WindowHandle> build_window_on_main(const std::shared_ptr<AppState>& app, WindowOptions options) {
  FW_ASSERT_MAIN_THREAD();
  if (options.label.empty()) return err("a window needs a label");
  if (!valid_size(options.width, options.height)) return err("invalid window size");
  if (options.min_size && !valid_size(options.min_size->first, options.min_size->second))
    return err("invalid minimum window size");
  auto s = std::make_shared<WindowState>();
  s->label = options.label;
  s->app = app;
  {
    // The label check and the insertion share one lock, so a label cannot be taken in between. The
    // entry is visible before the window exists, which is why readers of the map must test its
    // window pointer.
    std::lock_guard lock(app->windows_lock);
    if (app->windows.count(options.label)) return err("a window with the label `" + options.label + "` already exists");
    s->view_id = app->next_view_id++;
    app->windows.emplace(options.label, s);
  }

  // One content manager per web view, with the caller's scripts. The page API is the web process
  // extension's: it is in the top frame before any of these run.
  auto content = base::GRefPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  for (const auto& script : options.init_scripts) add_script(content.get(), script.source, script.main_frame_only);

  auto* webview = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app->web_context.get(),
                                               "user-content-manager", content.get(), nullptr));
#ifdef FW_TEST_BUILD
  webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(webview), TRUE);
#endif
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), options.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), to_pixels(options.width), to_pixels(options.height));
  if (options.min_size) {
    GdkGeometry hints{};
    hints.min_width = to_pixels(options.min_size->first);
    hints.min_height = to_pixels(options.min_size->second);
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  GtkWidget* content_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // The web view takes all the space and is packed at the end, so a widget packed at the start of
  // the stored box sits above it.
  gtk_box_pack_end(GTK_BOX(content_box), GTK_WIDGET(webview), TRUE, TRUE, 0);
  connect_invoke_bridge(webview, s);
  gtk_container_add(GTK_CONTAINER(window), content_box);
  s->window = GTK_WINDOW(window);
  s->content = GTK_BOX(content_box);
  s->webview = webview;

  // The pointers are set before this, because on_destroy treats a null window as already handled.
  // The load handler is connected before the load begins, so it sees the first commit too.
  connect(window, "destroy", &on_destroy, s);
  connect(window, "focus-in-event", &on_focus_in, s);
  connect(window, "focus-out-event", &on_focus_out, s);
  connect(window, "window-state-event", &on_window_state, s);
  connect(webview, "load-changed", &on_load_changed, s);

  std::string uri = std::holds_alternative<ExternalUrl>(options.url)
                        ? std::get<ExternalUrl>(options.url).url
                        : asset_uri(app->identity.asset_scheme, std::get<AssetPath>(options.url).path);
  webkit_web_view_load_uri(webview, uri.c_str());

  if (options.maximized) gtk_window_maximize(GTK_WINDOW(window));
  // Has to be set before the window is mapped, otherwise the window manager could already have
  // given it the focus.
  gtk_window_set_focus_on_map(GTK_WINDOW(window), options.focused);
  // The children are shown one by one, as gtk_widget_show_all on the window would also reveal one
  // that was asked to stay hidden.
  gtk_widget_show(GTK_WIDGET(webview));
  gtk_widget_show(content_box);
  window_built(*app, s);
  if (options.visible) {
    if (options.focused)
      gtk_window_present(GTK_WINDOW(window));
    else
      gtk_widget_show(window);
  }
  return WindowHandle(s);
}

// ---- WindowHandle -------------------------------------------------------------------------------

const std::string& WindowHandle::label() const { return s_->label; }
bool WindowHandle::same_window(const WindowHandle& other) const { return s_ == other.s_; }

Result<void> WindowHandle::show() {
  return on_window_void(s_, [](WindowState& w) { gtk_widget_show(GTK_WIDGET(w.window)); });
}
Result<void> WindowHandle::set_focus() {
  // Presenting also shows a hidden window and restores a minimised one.
  return on_window_void(s_, [](WindowState& w) { gtk_window_present(w.window); });
}
Result<void> WindowHandle::maximize() {
  return on_window_void(s_, [](WindowState& w) { gtk_window_maximize(w.window); });
}
Result<void> WindowHandle::unmaximize() {
  return on_window_void(s_, [](WindowState& w) { gtk_window_unmaximize(w.window); });
}
Result<void> WindowHandle::set_fullscreen(bool on) {
  return on_window_void(s_, [on](WindowState& w) {
    if (on)
      gtk_window_fullscreen(w.window);
    else
      gtk_window_unfullscreen(w.window);
  });
}
// Takes GTK's logical units, not physical pixels. The size is checked on the calling thread, so a
// bad one fails without a trip to the main thread.
Result<void> WindowHandle::set_inner_size(double width, double height) {
  if (!valid_size(width, height)) return err("invalid window size");
  return on_window_void(s_, [width, height](WindowState& w) {
    // GTK may report the old size until the resize has been carried out, so center uses this
    // remembered size instead.
    w.requested_size = std::pair{to_pixels(width), to_pixels(height)};
    gtk_window_resize(w.window, w.requested_size->first, w.requested_size->second);
  });
}
Result<void> WindowHandle::center() {
  return on_window_void(s_, [](WindowState& w) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.window));
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(w.window));
    // A window not yet realized has no GdkWindow and so no monitor of its own; the primary one
    // stands in. Some displays name no primary, hence the first monitor as the next choice.
    GdkMonitor* monitor = gdk_window ? gdk_display_get_monitor_at_window(display, gdk_window)
                                     : gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    int width = 0, height = 0;
    if (w.requested_size) {
      std::tie(width, height) = *w.requested_size;
      // Used for one centering only; later ones ask GTK again.
      w.requested_size.reset();
    } else {
      gtk_window_get_size(w.window, &width, &height);
    }
    // Centres within the work area, which leaves out panels. An 800x600 window in an area of
    // 1920x1050 at (0, 30) goes to x = 0 + 1120 / 2 = 560 and y = 30 + 450 / 2 = 255.
    gtk_window_move(w.window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
  });
}
Result<void> WindowHandle::close() {
  // Acts like a click on the close button, so a delete-event handler can still refuse. Success
  // means the request was made, not that the window is gone.
  return on_window_void(s_, [](WindowState& w) { gtk_window_close(w.window); });
}
Result<void> WindowHandle::set_decorations(bool on) {
  return on_window_void(s_, [on](WindowState& w) { gtk_window_set_decorated(w.window, on); });
}

Result<bool> WindowHandle::is_maximized() {
  return on_window<bool>(s_, [](WindowState& w) -> Result<bool> { return gtk_window_is_maximized(w.window) != 0; });
}
Result<bool> WindowHandle::is_fullscreen() {
  return on_window<bool>(s_, [](WindowState& w) -> Result<bool> { return w.fullscreen; });
}
Result<bool> WindowHandle::is_visible() {
  return on_window<bool>(s_, [](WindowState& w) -> Result<bool> { return gtk_widget_get_visible(GTK_WIDGET(w.window)) != 0; });
}
Result<bool> WindowHandle::is_decorated() {
  return on_window<bool>(s_, [](WindowState& w) -> Result<bool> { return gtk_window_get_decorated(w.window) != 0; });
}
Result<std::pair<int, int>> WindowHandle::inner_size() {
  return on_window<std::pair<int, int>>(s_, [](WindowState& w) -> Result<std::pair<int, int>> {
    int width = 0, height = 0;
    gtk_window_get_size(w.window, &width, &height);
    return std::make_pair(width, height);
  });
}

Result<std::string> WindowHandle::current_url() {
  return on_window<std::string>(s_, [](WindowState& w) -> Result<std::string> {
    // Null until something has been loaded; reported as an empty string.
    const char* uri = webkit_web_view_get_uri(w.webview);
    return std::string(uri ? uri : "");
  });
}

// The counter and the postponed address are touched on the main thread only, so they need no lock.
// A second navigation during a clear replaces the first: the last address wins.
Result<void> WindowHandle::navigate(const std::string& url) {
  return on_window_void(s_, [url](WindowState& w) {
    // A clear of the website data still running goes first: the page must not load the old session.
    if (w.clears_in_progress > 0)
      w.deferred_uri = url;
    else
      webkit_web_view_load_uri(w.webview, url.c_str());
  });
}

// On the main thread success only means that the clear was started, and its outcome is not
// reported. On other threads the result is the one on_cleared puts into the promise.
Result<void> WindowHandle::clear_all_browsing_data() {
  auto app = s_->app.lock();
  if (!app) return err("the application is gone");
  if (app->on_main_thread()) {
    // Cannot wait here without stalling the loop; a navigation asked for now waits for the clear.
    TRY(live_window(s_));
    start_clear(s_, nullptr);
    return {};
  }
  auto done = std::make_shared<std::promise<Result<void>>>();
  auto result = done->get_future();
  if (!app->post([s = s_, done] { start_clear(s, done); })) return err("the event loop is gone");
  try {
    return result.get();
  } catch (const std::future_error&) {
    return err("the event loop is gone");
  }
}

// True only tells that the task was accepted. If the window is gone when the task runs, fn is not
// called and the caller does not hear of it.
bool WindowHandle::with_webview(std::function<void(WebKitWebView*)> fn) {
  auto app = s_->app.lock();
  if (!app) return false;
  return app->post([s = s_, fn = std::move(fn)] {
    if (auto live = live_window(s)) fn(s->webview);
  });
}

Result<void> WindowHandle::on_window_event(std::function<void(WindowEvent)> fn) {
  // Listeners are added on the main thread, where they are also called, and stay until on_destroy
  // clears the list.
  return on_window_void(s_, [fn = std::move(fn)](WindowState& w) { w.event_listeners.push_back(fn); });
}

}  // namespace fw
