// Round trips per second of a trivial command from page JavaScript through the whole invoke bridge
// (page API, relay in our world, key and access checks, the command handler, the answer back), against
// a bare script message with reply in the same web view (the floor), in one run.
#include "window_test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

fw::Json run_js_blocking(const fw::WindowHandle& w, const std::string& body) {
  struct Out {
    bool done = false;
    fw::Json value;
  } out;
  webkit_web_view_call_async_javascript_function(
      fwtest::webview_of(w), body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        auto* o = static_cast<Out*>(data);
        GError* error = nullptr;
        JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, &error);
        if (v) {
          char* text = jsc_value_to_json(v, 0);
          o->value = fw::Json::parse(text ? text : "null", nullptr, false);
          g_free(text);
          g_object_unref(v);
        } else {
          std::fprintf(stderr, "script failed: %s\n", error ? error->message : "?");
          if (error) g_error_free(error);
        }
        o->done = true;
      },
      &out);
  while (!out.done) g_main_context_iteration(nullptr, TRUE);  // as the running loop would
  return out.value;
}

gboolean floor_reply(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  JSCValue* answer = jsc_value_new_null(jsc_value_get_context(value));
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

std::string timed_loop(int n, const std::string& call) {
  return "const t0 = performance.now(); for (let i = 0; i < " + std::to_string(n) + "; i++) await " + call +
         "; return " + std::to_string(n) + " * 1000 / (performance.now() - t0);";
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int calls = argc > 1 ? std::atoi(argv[1]) : 1000;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
  char tmpl[] = "/tmp/fw-bench-XXXXXX";
  std::filesystem::path home = mkdtemp(tmpl);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);

  auto built = fw::Builder()
                   .invoke_handler([](fw::Invoke& call) {
                     if (call.cmd != "vesko_app_ready") return false;
                     call.resolver.resolve(fw::CommandResult::success(nullptr));
                     return true;
                   })
                   .build(config::build_app_context(config::compiled_assets()));
  if (!built.ok()) {
    std::fprintf(stderr, "cannot build the application: %s\n", built.error().c_str());
    return 1;
  }
  fw::App app = std::move(*built);
  fw::WindowOptions options;
  options.label = "main";
  auto window = app.handle().build_window(options);
  if (!window.ok()) return 1;
  fw::WindowHandle w = *window;
  fwtest::wait_loaded(w);
  WebKitWebView* view = fwtest::webview_of(w);
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "benchFloor", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::benchFloor", G_CALLBACK(&floor_reply), nullptr);
  // The page the shell's commands come from: an https page of the platform.
  webkit_web_view_load_alternate_html(view, "<html><body></body></html>", "https://app.vesko.test/app/satellites",
                                      "https://app.vesko.test/app/satellites");
  fwtest::spin_until([&] {
    const char* uri = webkit_web_view_get_uri(view);
    return uri && std::string(uri).rfind("https://", 0) == 0 && !webkit_web_view_is_loading(view);
  });

  const std::string floor_js = timed_loop(calls, "window.webkit.messageHandlers.benchFloor.postMessage('x')");
  const std::string bridge_js = timed_loop(calls, "window.__VESKO_SHELL__.core.invoke('vesko_app_ready')");
  // Warm both paths up, then alternate so that drift hits both alike.
  run_js_blocking(w, timed_loop(200, "window.webkit.messageHandlers.benchFloor.postMessage('x')"));
  auto check = run_js_blocking(w, "return await window.__VESKO_SHELL__.core.invoke('vesko_app_ready')");
  if (!check.is_null()) {
    std::fprintf(stderr, "the bridge did not answer null: %s\n", check.dump().c_str());
    return 1;
  }
  run_js_blocking(w, timed_loop(200, "window.__VESKO_SHELL__.core.invoke('vesko_app_ready')"));
  std::vector<double> floor_rates, bridge_rates, ratios;
  for (int r = 0; r < rounds; ++r) {
    double f = run_js_blocking(w, floor_js).get<double>();
    double b = run_js_blocking(w, bridge_js).get<double>();
    floor_rates.push_back(f);
    bridge_rates.push_back(b);
    ratios.push_back(b / f);
    std::printf("round %d: floor %.0f/s  bridge %.0f/s  ratio %.3f\n", r + 1, f, b, b / f);
  }
  std::printf("median over %d rounds of %d calls: floor %.0f/s (%.0f us)  bridge %.0f/s (%.0f us)  ratio %.3f\n",
              rounds, calls, median(floor_rates), 1e6 / median(floor_rates), median(bridge_rates),
              1e6 / median(bridge_rates), median(ratios));
  std::filesystem::remove_all(home);
  std::fflush(nullptr);
  _exit(0);
}
