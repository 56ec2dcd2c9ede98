// The framework's internal state behind AppHandle and WindowHandle.
#pragma once

#include "base/glib_ptr.h"
#include "framework/app.h"
#include "framework/caller_origin.h"
#include "framework/listener_registry.h"
#include "framework/thread_pool.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace fw {

struct CallerCache {
  std::string origin_text, address;
  PageOrigin origin;
};

struct WindowState {
  std::string label;
  uint64_t view_id = 0;
  std::weak_ptr<AppState> app;
  // Main thread only. Null once the window is destroyed.
  GtkWindow* window = nullptr;
  GtkBox* content = nullptr;  // the menu bar, if any, above the web view
  WebKitWebView* webview = nullptr;
  bool fullscreen = false;
  // A resize asked for but not yet configured: GTK reports the old size until the window manager answers.
  std::optional<std::pair<int, int>> requested_size;
  int clears_in_progress = 0;          // navigation waits behind a clear of the website data
  std::optional<std::string> deferred_uri;
  std::vector<std::function<void(WindowEvent)>> event_listeners;
  // The last calling document the bridge saw from this web view, worked out.
  std::optional<CallerCache> last_caller;
};

struct AppState {
  explicit AppState(AppDescription description)
      : identity(std::move(description.identity)),
        assets(std::move(description.assets)),
        access(std::move(description.access)) {}

  const AppIdentity identity;
  const AssetLookup assets;
  const std::shared_ptr<const AccessPolicy> access;
  InvokeHandler handler;
  SetupStep setup;
  std::string invoke_key;
  std::string web_extension_dir;  // where the page bridge's web process extension is
  std::thread::id main_thread;
  GMainContext* main_context = nullptr;
  std::atomic<bool> loop_gone{false};
  std::atomic<int> exit_code{0};
  std::atomic<bool> exit_requested{false};  // also before the loop runs
  GMainLoop* loop = nullptr;

  base::GRefPtr<WebKitWebContext> web_context;

  std::mutex windows_lock;
  std::map<std::string, std::shared_ptr<WindowState>, std::less<>> windows;  // by label
  uint64_t next_view_id = 1;

  ListenerRegistry listeners;  // main thread only
  std::shared_ptr<struct CoreState> core;  // the core groups' handles, menus and subscriptions; main thread only
#ifdef FW_DEVTOOLS
  bool devtools_enabled = true;
#else
  bool devtools_enabled = false;
#endif

  mutable std::mutex managed_lock;
  std::unordered_map<std::type_index, std::shared_ptr<void>> managed;

  ThreadPool task_pool{"task pool", static_cast<int>(std::max(4u, g_get_num_processors()))};
  ThreadPool blocking_pool{"blocking pool", 64};

  bool on_main_thread() const { return std::this_thread::get_id() == main_thread; }
  // Queues fn on the main loop; false once the loop is gone.
  bool post(std::function<void()> fn);
  std::shared_ptr<WindowState> window_by_view(uint64_t view_id);
  std::vector<std::shared_ptr<WindowState>> all_windows();
};

// Runs fn on the main thread: directly when already there, else through the loop, waiting for it.
template <class T>
Result<T> run_on_main(AppState& app, std::function<Result<T>()> fn) {
  if (app.on_main_thread()) return fn();
  auto task = std::make_shared<std::packaged_task<Result<T>()>>(std::move(fn));
  auto done = task->get_future();
  if (!app.post([task] { (*task)(); })) return err("the event loop is gone");
  try {
    return done.get();
  } catch (const std::future_error&) {
    return err("the event loop is gone");
  }
}

// The window's live GTK objects, or an error when the window has been destroyed. Main thread only.
Result<WindowState*> live_window(const std::shared_ptr<WindowState>& s);

// Window building and the invoke bridge, for app.cpp.
Result<WindowHandle> build_window_on_main(const std::shared_ptr<AppState>& app, WindowOptions options);
void emit_on_main(AppState& app, const std::string& event, const Json& payload, const std::string* target_label);

}  // namespace fw
