// Our web view application layer over GTK 3 and WebKitGTK 4.1: the application object with managed
// state, windows by label, init scripts, the invoke bridge, events, embedded assets and the two pools.
//
// Threading: every GTK and WebKit call happens on the main thread. WindowHandle and AppHandle methods
// may be called from any thread; off the main thread they hand the work to the main loop and wait for
// its answer (except where a method says it does not wait).
#pragma once

#include "framework/access_policy.h"
#include "framework/app_identity.h"
#include "framework/result.h"

#include <nlohmann/json.hpp>

#include <any>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;

namespace fw {

using Json = nlohmann::ordered_json;

struct AppState;     // internal
struct WindowState;  // internal

// A command's outcome: a JSON value, or a text the page's promise rejects with.
using CommandResult = Result<Json>;

enum class WindowEvent { FocusIn, FocusOut };

class WindowHandle {
 public:
  const std::string& label() const;
  bool same_window(const WindowHandle& other) const;

  Result<void> show();
  Result<void> set_focus();
  Result<void> maximize();
  Result<void> unmaximize();
  Result<void> set_fullscreen(bool on);
  Result<void> set_inner_size(double width, double height);  // logical pixels
  Result<void> center();
  Result<void> close();
  Result<void> set_decorations(bool on);

  // Facts about the window, for queries and tests.
  Result<bool> is_maximized();
  Result<bool> is_fullscreen();
  Result<bool> is_visible();
  Result<bool> is_decorated();
  Result<std::pair<int, int>> inner_size();  // unmaximised size kept by GTK when maximised is not applied

  // The web view's current address; fails when the web view is gone.
  Result<std::string> current_url();
  Result<void> navigate(const std::string& url);
  // Removes every kind of website data of the web view's data manager (cookies, storage, caches).
  Result<void> clear_all_browsing_data();
  // Runs fn later on the main thread with the native web view. Does not wait. False when it could not be handed over.
  bool with_webview(std::function<void(WebKitWebView*)> fn);
  // Window events (focus in / out ...), delivered on the main thread.
  Result<void> on_window_event(std::function<void(WindowEvent)> fn);

  explicit WindowHandle(std::shared_ptr<WindowState> s) : s_(std::move(s)) {}
  const std::shared_ptr<WindowState>& state() const { return s_; }

 private:
  std::shared_ptr<WindowState> s_;
};

struct InitScript {
  std::string source;
  bool main_frame_only = true;
};

struct ExternalUrl {
  std::string url;
};
struct AssetPath {
  std::string path;  // e.g. "index.html"
};

struct WindowOptions {
  std::string label;
  std::variant<ExternalUrl, AssetPath> url = AssetPath{"index.html"};
  std::string title;
  double width = 800, height = 600;
  std::optional<std::pair<double, double>> min_size;
  bool maximized = false;
  bool visible = true;
  bool focused = true;
  std::vector<InitScript> init_scripts;  // run after the framework's own page API script
};

class AppHandle {
 public:
  Result<WindowHandle> build_window(WindowOptions options);
  std::optional<WindowHandle> get_window(const std::string& label);

  // Emits {event, payload} to every listener of the event in every web view.
  Result<void> emit(const std::string& event, const Json& payload);

  // Asks the event loop to end the application with this status. False when the loop is gone.
  bool request_exit(int code);

  // Managed state by type: the first registration of a type wins.
  template <class T>
  void manage(std::shared_ptr<T> value) {
    manage_any(std::type_index(typeid(T)), std::move(value));
  }
  template <class T>
  std::shared_ptr<T> state() const {
    auto p = state_any(std::type_index(typeid(T)));
    return p ? std::static_pointer_cast<T>(p) : nullptr;
  }

  // Async task on the task pool (never on the main thread).
  void spawn(std::function<void()> task);
  // Blocking work on the separate blocking pool. Once it is done, `then` runs as a task on the task pool
  // with its result, or with none when the job could not run or ended abnormally; no thread waits for
  // the job in between, so an async command awaits blocking work without holding a task worker.
  template <class R>
  void spawn_blocking(std::function<R()> job, std::function<void(std::optional<R>)> then) {
    auto continuation = std::make_shared<Continuation<R>>(*this, std::move(then));
    spawn_blocking_raw([job = std::move(job), continuation] { continuation->deliver(job()); });
  }

  // Hands fn to the main loop; does not wait. False when the loop is gone.
  bool post_to_main(std::function<void()> fn);

  const AppIdentity& identity() const;

  explicit AppHandle(std::shared_ptr<AppState> s) : s_(std::move(s)) {}
  const std::shared_ptr<AppState>& state_ptr() const { return s_; }

 private:
  void manage_any(std::type_index t, std::shared_ptr<void> v);
  std::shared_ptr<void> state_any(std::type_index t) const;
  void spawn_blocking_raw(std::function<void()> job);
  std::shared_ptr<AppState> s_;

  // Hands a blocking job's result to the task pool exactly once: dropped without one (the job was never
  // queued, or it threw), it hands over none.
  template <class R>
  class Continuation {
   public:
    Continuation(const AppHandle& app, std::function<void(std::optional<R>)> then)
        : app_(app.state_ptr()), then_(std::move(then)) {}
    Continuation(const Continuation&) = delete;
    Continuation& operator=(const Continuation&) = delete;
    ~Continuation() {
      if (then_) deliver(std::nullopt);
    }
    void deliver(std::optional<R> result) {
      AppHandle(app_).spawn([then = std::exchange(then_, nullptr), result = std::move(result)] { then(result); });
    }

   private:
    std::shared_ptr<AppState> app_;
    std::function<void(std::optional<R>)> then_;
  };
};

// The one answer to a page's pending call; thread-safe, answers at most once.
class Resolver {
 public:
  Resolver() = default;
  explicit Resolver(std::function<void(CommandResult)> fn);
  void resolve(CommandResult result) const;

 private:
  struct Shared;
  std::shared_ptr<Shared> s_;
};

struct Invoke {
  std::string cmd;
  std::variant<Json, std::string> payload;  // a JSON object, or a raw byte body
  std::optional<WindowHandle> window;       // absent when the calling web view is not a window's
  AppHandle app;
  Resolver resolver;
};

// The application's commands: every call of the page API whose key is not a core group's
// (command_key.h). Called on the main thread, where the call arrives; it may answer there, or move the
// call to AppHandle::spawn and answer through call.resolver from that thread (the answer goes back on
// the main thread). Core group commands never reach it: the framework serves them on the main thread.
// Returns false to decline the name (the framework then answers "Command {} not found").
using InvokeHandler = std::function<bool(Invoke&)>;
using SetupStep = std::function<Result<void>(AppHandle&)>;

// What the application supplies about itself.
struct AppDescription {
  AppIdentity identity;
  AssetLookup assets;
  std::shared_ptr<const AccessPolicy> access;  // consulted for every call of the page API
};

class App {
 public:
  // Calls the setup step once on the main thread, then runs the GTK main loop; ends the process with
  // the status given to request_exit (0 when the last window closes). When the setup step fails,
  // on_setup_failure gets its error text (by default it is written to standard error) and the
  // process ends with status 101.
  [[noreturn]] void run(std::function<void(const std::string&)> on_setup_failure = {});
  AppHandle handle() const;
  explicit App(std::shared_ptr<AppState> s) : s_(std::move(s)) {}

 private:
  std::shared_ptr<AppState> s_;
};

class Builder {
 public:
  Builder();  // a fresh random invoke key for this process
  Builder& invoke_handler(InvokeHandler handler);
  Builder& setup(SetupStep step);
  // Where the page bridge's web process extension is, in place of the directory beside the program or
  // where it is installed (for programs of the build tree that are not the application's).
  Builder& web_extension_directory(std::string dir);
  Result<App> build(AppDescription description);

 private:
  std::string key_;
  std::string extension_dir_;
  InvokeHandler handler_;
  SetupStep setup_;
};

}  // namespace fw
