// Round trips per second of `vesko_app_ready` from page JavaScript through the whole invoke bridge
// (the page API of the web process extension, the calling document's origin, key and access checks,
// the command handler, the answer back), against a bare script message with reply in the same web view
// (the floor), in one run. Every call is awaited before the next one starts.
//
// Three loops alternate in short blocks, their order turning each round, so that the load of a shared
// machine hits all alike:
//   floor     a bare script message with reply in the page's world, answered null;
//   stand-in  the bridge with a handler that answers null at once (the framework's own share);
//   shell     the bridge with the shell's real dispatcher: its `vesko_app_ready` with the own-page test
//             (the page is on the panel host, in the window "main", with the shell's init script).
// Every bridge call goes through the real access grant of the application context.
//
// Usage: framework_roundtrip_bench [CALLS [ROUNDS [ARG_BYTES]]]
//   CALLS per block (200), ROUNDS of three blocks (40). ARG_BYTES > 0 sends a string argument of that
//   many bytes with every bridge call (the floor posts the same string), to see what carrying a large
//   argument costs.
// The last line is the shell's rate over the floor's, over all calls: "shell / floor <ratio>".
#include "app_description.h"
#include "dispatcher.h"
#include "init_scripts.h"
#include "panel.h"
#include "window_test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

bool g_real_handler = false;

fw::Json run_js_blocking(const fw::WindowHandle& w, const std::string& body) {
  struct Out {
    bool done = false;
    fw::Json value;
  } out;
  webkit_web_view_call_async_javascript_function(
      fwtest::webview_of(w), body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        auto* o = static_cast<Out*>(data);
        base::GErrorPtr error;
        auto v = base::GRefPtr<JSCValue>::adopt(
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, error.out()));
        if (v) {
          auto text = base::GCharPtr::adopt(jsc_value_to_json(v.get(), 0));
          o->value = fw::Json::parse(text ? text.get() : "null", nullptr, false);
        } else {
          std::fprintf(stderr, "script failed: %s\n", error ? error->message : "?");
        }
        o->done = true;
      },
      &out);
  while (!out.done) g_main_context_iteration(nullptr, TRUE);  // as the running loop would
  return out.value;
}

gboolean floor_reply(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  auto answer = base::GRefPtr<JSCValue>::adopt(jsc_value_new_null(jsc_value_get_context(value)));
  webkit_script_message_reply_return_value(reply, answer.get());
  return TRUE;
}

// The milliseconds that n awaited calls take (performance.now() counts whole milliseconds here: a
// block's error is within one, and it evens out over the blocks).
std::string timed_loop(int n, const std::string& call) {
  return "const t0 = performance.now(); for (let i = 0; i < " + std::to_string(n) + "; i++) await " + call +
         "; return performance.now() - t0;";
}

struct Series {
  const char* name;
  std::string js;
  std::vector<double> rates;  // calls per second, one per block
  double total_ms = 0;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The middle half of the values: a spread that one stall of the machine does not widen.
std::pair<double, double> quartiles(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 4], v[(v.size() * 3) / 4]};
}

void print_ratio(const char* name, const std::vector<double>& ratios) {
  auto [q1, q3] = quartiles(ratios);
  std::printf("  %-9s / floor by round: median %.3f  (quartiles %.3f .. %.3f, range %.3f .. %.3f)\n", name, median(ratios),
              q1, q3, *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
}

}  // namespace

int main(int argc, char** argv) {
  int calls = argc > 1 ? std::atoi(argv[1]) : 200;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 40;
  long arg_bytes = argc > 3 ? std::atol(argv[3]) : 0;
  if (calls < 1 || rounds < 1 || arg_bytes < 0) {
    std::fprintf(stderr, "usage: %s [CALLS [ROUNDS [ARG_BYTES]]]\n", argv[0]);
    return 2;
  }
  char tmpl[] = "/tmp/fw-bench-XXXXXX";
  std::filesystem::path home = mkdtemp(tmpl);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);

  auto built = fw::Builder()
                   .web_extension_directory(FW_WEB_EXTENSION_BUILD_DIR)
                   .invoke_handler([](fw::Invoke& call) {
                     if (g_real_handler) return shell::app_invoke_handler(call);
                     if (call.cmd != "vesko_app_ready") return false;
                     call.resolver.resolve(fw::CommandResult(nullptr));
                     return true;
                   })
                   .build(shell::describe_app(shell::build_shell_context()));
  if (!built.ok()) {
    std::fprintf(stderr, "cannot build the application: %s\n", built.error().c_str());
    return 1;
  }
  fw::App app = std::move(*built);
  fw::WindowOptions options;
  options.label = "main";  // the own-page test wants the main window
  options.init_scripts.push_back({shell::main_window_init_script(shell::default_panel_url(), "en"), true});
  auto window = app.handle().build_window(options);
  if (!window.ok()) return 1;
  fw::WindowHandle w = *window;
  fwtest::wait_loaded(w);
  WebKitWebView* view = fwtest::webview_of(w);
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "benchFloor", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::benchFloor", G_CALLBACK(&floor_reply), nullptr);
  // The shell's own page: an https page on the panel host.
  const std::string& panel = shell::default_panel_url();
  webkit_web_view_load_alternate_html(view, "<html><body></body></html>", panel.c_str(), panel.c_str());
  fwtest::spin_until([&] {
    const char* uri = webkit_web_view_get_uri(view);
    return uri && panel == uri && !webkit_web_view_is_loading(view);
  });
  if (arg_bytes > 0) run_js_blocking(w, "window.__benchArg = 'x'.repeat(" + std::to_string(arg_bytes) + ");");

  const std::string floor_call = arg_bytes > 0 ? "window.webkit.messageHandlers.benchFloor.postMessage(window.__benchArg)"
                                               : "window.webkit.messageHandlers.benchFloor.postMessage('x')";
  const std::string bridge_call = arg_bytes > 0
                                      ? "window.__VESKO_SHELL__.core.invoke('vesko_app_ready', {data: window.__benchArg})"
                                      : "window.__VESKO_SHELL__.core.invoke('vesko_app_ready')";

  // Both handlers must give what the shell gives the own page.
  for (bool real : {false, true}) {
    g_real_handler = real;
    auto check = run_js_blocking(w, "try { return {ok: await " + bridge_call + "}; } catch (e) { return {err: String(e.message)}; }");
    if (check != fw::Json{{"ok", nullptr}}) {
      std::fprintf(stderr, "the %s handler did not answer null: %s\n", real ? "shell" : "stand-in", check.dump().c_str());
      return 1;
    }
  }

  Series floor{"floor", timed_loop(calls, floor_call), {}};
  Series stand_in{"stand-in", timed_loop(calls, bridge_call), {}};
  Series shell{"shell", timed_loop(calls, bridge_call), {}};
  Series* order[] = {&floor, &stand_in, &shell};
  // Warm every path up.
  int warm = std::max(1, std::min(200, calls));
  run_js_blocking(w, timed_loop(warm, floor_call));
  for (bool real : {false, true}) {
    g_real_handler = real;
    run_js_blocking(w, timed_loop(warm, bridge_call));
  }

  std::vector<double> stand_in_ratios, shell_ratios;
  for (int r = 0; r < rounds; ++r) {
    for (int i = 0; i < 3; ++i) {
      Series* s = order[(r + i) % 3];
      g_real_handler = s == &shell;
      double ms = run_js_blocking(w, s->js).get<double>();
      s->total_ms += ms;
      s->rates.push_back(calls * 1000.0 / std::max(ms, 1.0));
    }
    stand_in_ratios.push_back(stand_in.rates.back() / floor.rates.back());
    shell_ratios.push_back(shell.rates.back() / floor.rates.back());
  }
  std::printf("%d rounds of %d calls a block%s:\n", rounds, calls,
              arg_bytes > 0 ? (" with a " + std::to_string(arg_bytes) + "-byte argument").c_str() : "");
  for (Series* s : {&floor, &stand_in, &shell}) {
    auto [q1, q3] = quartiles(s->rates);
    double all = static_cast<double>(calls) * rounds * 1000.0 / s->total_ms;
    std::printf("  %-9s %7.0f/s  %7.1f us a call  (blocks: median %.0f/s, quartiles %.0f .. %.0f/s)", s->name, all,
                1e6 / all, median(s->rates), q1, q3);
    if (arg_bytes > 0) std::printf("  %.1f MiB/s", all * static_cast<double>(arg_bytes) / (1 << 20));
    std::printf("\n");
  }
  std::printf("  all calls: stand-in / floor %.3f, shell / floor %.3f\n", floor.total_ms / stand_in.total_ms,
              floor.total_ms / shell.total_ms);
  print_ratio("stand-in", stand_in_ratios);
  print_ratio("shell", shell_ratios);
  std::printf("shell / floor %.3f\n", floor.total_ms / shell.total_ms);
  std::filesystem::remove_all(home);
  std::fflush(nullptr);
  _exit(0);
}
