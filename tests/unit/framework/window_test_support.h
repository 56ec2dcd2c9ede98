// Running a real framework application in this process for tests and benchmarks: the main loop is
// turned by hand instead of App::run, page scripts are run and awaited through the web view.
#pragma once

#include "base/glib_ptr.h"
#include "config/app_context.h"
#include "framework/app.h"
#include "framework/app_state.h"

#include <glib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace fwtest {

// Turns the main loop until pred holds or the time is up.
inline bool spin_until(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(500);
  }
  return true;
}

inline void spin_for(std::chrono::milliseconds d) {
  auto end = std::chrono::steady_clock::now() + d;
  spin_until([&] { return std::chrono::steady_clock::now() > end; }, d + std::chrono::seconds(1));
}

inline WebKitWebView* webview_of(const fw::WindowHandle& w) { return w.state()->webview; }

// Waits until the web view has finished loading its current page.
inline bool wait_loaded(const fw::WindowHandle& w) {
  return spin_until([&] {
    auto* v = webview_of(w);
    return v && !webkit_web_view_is_loading(v) && webkit_web_view_get_uri(v) != nullptr;
  });
}

// Runs `body` as an async function in the top frame (page world by default) and gives its
// JSON-able result, or {"__failed": text} when it threw.
inline fw::Json run_js(const fw::WindowHandle& w, const std::string& body, const char* world = nullptr) {
  struct Out {
    bool done = false;
    fw::Json value;
  } out;
  std::string wrapped = "try { return JSON.stringify(await (async () => {" + body +
                        "})()) ?? 'null'; } catch (e) { return JSON.stringify({__failed: String(e && e.message)}); }";
  webkit_web_view_call_async_javascript_function(
      webview_of(w), wrapped.c_str(), -1, nullptr, world, nullptr, nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        auto* o = static_cast<Out*>(data);
        base::GErrorPtr error;
        auto v = base::GRefPtr<JSCValue>::adopt(
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, error.out()));
        if (v) {
          auto text = base::GCharPtr::adopt(jsc_value_to_string(v.get()));
          o->value = fw::Json::parse(text.get(), nullptr, false);
        } else {
          o->value = fw::Json{{"__failed", error ? error->message : "no result"}};
        }
        o->done = true;
      },
      &out);
  if (!spin_until([&] { return out.done; })) return fw::Json{{"__failed", "timed out"}};
  return out.value;
}

// The JS of one invoke, giving {ok: value} or {err: message}.
inline std::string invoke_js(const std::string& cmd, const std::string& args_js = "{}") {
  return "try { return {ok: await window.__VESKO_SHELL__.core.invoke(" + fw::Json(cmd).dump() + ", " + args_js +
         ")}; } catch (e) { return {err: String(e && e.message)}; }";
}

// A fresh home (data, cache and config under it) and WebKit's test switches, set before the
// application is built; gives the home, or nothing when the directory cannot be made.
inline std::optional<std::filesystem::path> make_test_home(const char* prefix) {
  std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
  if (!mkdtemp(pattern.data())) return std::nullopt;
  std::filesystem::path home = pattern;
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  return home;
}

}  // namespace fwtest
