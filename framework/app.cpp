// The application object: building it, running the loop, and the AppHandle operations.
#include "framework/app.h"

#include "framework/app_state.h"
#include "framework/bridge.h"
#include "framework/bridge_protocol.h"
#include "framework/invoke_key.h"
#include "framework/main_thread.h"
#include "framework/web_context.h"

#include <cstdio>
#include <unistd.h>

namespace fw {

namespace {

gboolean run_posted(gpointer data) {
  auto* fn = static_cast<std::function<void()>*>(data);
  try {
    (*fn)();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "main loop: a posted job failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "main loop: a posted job failed\n");
  }
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(data)); }

void set_default_icon(const Icon& icon) {
  if (icon.width == 0 || icon.height == 0 || !icon.rgba) return;
  auto pixbuf = base::GRefPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(
      icon.rgba, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width), static_cast<int>(icon.height),
      static_cast<int>(icon.width * 4), nullptr, nullptr));
  gtk_window_set_default_icon(pixbuf.get());
}

[[noreturn]] void end_process(int code) {
  std::fflush(nullptr);
  // Worker threads may still be running: leave without running static destructors under them.
  _exit(code);
}

}  // namespace

// ---- AppState -----------------------------------------------------------------------------------

bool AppState::post(std::function<void()> fn) {
  if (loop_gone.load()) return false;
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, &run_posted, std::make_unique<std::function<void()>>(std::move(fn)).release(),
                        &free_posted);
  g_source_attach(source, main_context);
  g_source_unref(source);
  return true;
}

std::shared_ptr<WindowState> AppState::window_by_view(uint64_t view_id) {
  std::lock_guard lock(windows_lock);
  for (const auto& [label, w] : windows)
    if (w->view_id == view_id) return w;
  return nullptr;
}

std::vector<std::shared_ptr<WindowState>> AppState::all_windows() {
  std::lock_guard lock(windows_lock);
  std::vector<std::shared_ptr<WindowState>> out;
  for (const auto& [label, w] : windows) out.push_back(w);
  return out;
}

void emit_on_main(AppState& app, const std::string& event, const Json& payload, const std::string* target_label) {
  FW_ASSERT_MAIN_THREAD();
  for (const auto& [view, handlers] : app.listeners.targets(event)) {
    auto window = app.window_by_view(view);
    if (!window || !window->webview) continue;
    if (target_label && window->label != *target_label) continue;
    send_event(window->webview, encode_event(event, payload, handlers));
  }
}

// ---- AppHandle ----------------------------------------------------------------------------------

Result<WindowHandle> AppHandle::build_window(WindowOptions options) {
  auto app = s_;
  return run_on_main<WindowHandle>(*app, [app, options = std::move(options)]() mutable {
    return build_window_on_main(app, std::move(options));
  });
}

std::optional<WindowHandle> AppHandle::get_window(const std::string& label) {
  std::lock_guard lock(s_->windows_lock);
  auto it = s_->windows.find(label);
  if (it == s_->windows.end()) return std::nullopt;
  return WindowHandle(it->second);
}

Result<void> AppHandle::emit(const std::string& event, const Json& payload) {
  if (s_->on_main_thread()) {
    emit_on_main(*s_, event, payload, nullptr);
    return {};
  }
  if (!s_->post([app = s_, event, payload] { emit_on_main(*app, event, payload, nullptr); }))
    return err("the event loop is gone");
  return {};
}

bool AppHandle::request_exit(int code) {
  if (s_->loop_gone.load() || !s_->loop) return false;
  s_->exit_code.store(code);
  s_->exit_requested.store(true);
  g_main_loop_quit(s_->loop);  // thread-safe: wakes the loop's context
  return true;
}

void AppHandle::spawn(std::function<void()> task) { s_->task_pool.push(std::move(task)); }
void AppHandle::spawn_blocking_raw(std::function<void()> job) { s_->blocking_pool.push(std::move(job)); }
bool AppHandle::post_to_main(std::function<void()> fn) { return s_->post(std::move(fn)); }
const AppIdentity& AppHandle::identity() const { return s_->identity; }

void AppHandle::manage_any(std::type_index t, std::shared_ptr<void> v) {
  std::lock_guard lock(s_->managed_lock);
  s_->managed.emplace(t, std::move(v));  // the first registration of a type stays
}

std::shared_ptr<void> AppHandle::state_any(std::type_index t) const {
  std::lock_guard lock(s_->managed_lock);
  auto it = s_->managed.find(t);
  return it == s_->managed.end() ? nullptr : it->second;
}

// ---- App and Builder ----------------------------------------------------------------------------

AppHandle App::handle() const { return AppHandle(s_); }

void App::run(std::function<void(const std::string&)> on_setup_failure) {
  AppHandle handle(s_);
  if (s_->setup) {
    Result<void> done = err("setup failed");
    try {
      done = s_->setup(handle);
    } catch (const std::exception& e) {
      done = err(e.what());
    } catch (...) {
    }
    if (!done) {
      if (on_setup_failure)
        on_setup_failure(done.error());
      else
        std::fprintf(stderr, "error while running the application: %s\n", done.error().c_str());
      end_process(101);
    }
  }
  // An exit asked for during the setup step (before the loop runs) is honoured too.
  if (!s_->exit_requested.load()) g_main_loop_run(s_->loop);
  s_->loop_gone.store(true);
  end_process(s_->exit_code.load());
}

Builder::Builder() : key_(make_invoke_key()) {}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

Builder& Builder::web_extension_directory(std::string dir) {
  extension_dir_ = std::move(dir);
  return *this;
}

Builder& Builder::setup(SetupStep step) {
  setup_ = std::move(step);
  return *this;
}

Result<App> Builder::build(AppDescription description) {
  auto extension_dir = TRY(extension_dir_.empty() ? find_web_extension_dir() : Result<std::string>(extension_dir_));
  if (!gtk_init_check(nullptr, nullptr)) return err("cannot initialise GTK (no display?)");
  if (!description.assets || !description.access) return err("the application supplied no assets or access policy");
  auto app = std::make_shared<AppState>(std::move(description));
  app->handler = std::move(handler_);
  app->setup = std::move(setup_);
  app->invoke_key = key_;
  app->web_extension_dir = std::move(extension_dir);
  app->main_thread = std::this_thread::get_id();
  record_main_thread();
  app->main_context = g_main_context_default();
  app->loop = g_main_loop_new(app->main_context, FALSE);
  app->web_context = make_web_context(*app);
  set_default_icon(app->identity.default_window_icon);
  return App(app);
}

}  // namespace fw
