// A real WebKitGTK web view in an off-screen window that runs the shell's init script (and, before
// it, a fake of the framework's page API) in the top frame of every document, the way the shell's
// windows do. Pages come from the PageServer, reached as the web view's HTTP proxy.
#pragma once

#include "base/glib_ptr.h"
#include "framework/signal_connection.h"
#include "page_server.h"

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bridge_test {

using Json = nlohmann::ordered_json;

inline constexpr const char* kPanelUrl = "http://app.vesko.test/app/satellites?standalone=1&sv=1.0.0.12";

enum class InitScript {
  MainWindow,    // __VK_PANEL_URL and __VK_BOOT_LANG, then the bridge script
  OpenedWindow,  // __VK_PANEL_URL, then the bridge script
  BridgeOnly,    // the bridge script alone: no __VK_PANEL_URL
};

struct ViewOptions {
  // The fake page API (fake_page_api.js): "api" is "ok", "absent", "no-core", "no-invoke",
  // "throwing-getter" or "throws"; "probe" is what tts_available answers: true, false, "reject",
  // "pending" or "not-a-promise"; "commands" is "resolve" or "reject" for tts_speak and tts_stop;
  // "preset" is an object of globals set before the init script runs.
  Json fake_api = {{"api", "ok"}, {"probe", true}, {"commands", "resolve"}};
  InitScript init = InitScript::MainWindow;
  std::string panel_url = kPanelUrl;
  int init_script_runs = 1;   // the same init script registered this many times
  bool all_frames = false;    // run the init script in sub-frames too
};

// The page server and the web context every view shares (one per test program).
class TestWorld {
 public:
  static TestWorld& get();
  PageServer& server() { return server_; }
  WebKitWebContext* context() { return context_.get(); }

 private:
  TestWorld();
  PageServer server_;
  base::GRefPtr<WebKitWebContext> context_;
};

class BridgeView {
 public:
  explicit BridgeView(ViewOptions options = {});
  ~BridgeView();
  BridgeView(const BridgeView&) = delete;
  BridgeView& operator=(const BridgeView&) = delete;

  // Loads the address and waits until that load has finished (or failed).
  void load(const std::string& uri);
  // Runs `body` as the body of an async function in the page, after the helpers of
  // page_helpers.js; gives JSON.parse(JSON.stringify(its result)).
  Json run(const std::string& body);

  // Every navigation the page itself started (not load()): the addresses it asked for.
  const std::vector<std::string>& page_navigations() const { return page_navigations_; }
  // When set, navigations the page starts are recorded and refused; the page stays where it is.
  void refuse_page_navigations(bool on) { refuse_page_navigations_ = on; }

  std::string uri() const;
  bool is_loading() const;
  unsigned history_length() const;
  // Iterates the main loop until done() or the time-out; false on time-out.
  static bool wait_until(const std::function<bool()>& done, int timeout_ms = 10000);
  // Iterates the main loop for this long.
  static void spin(int ms);

 private:
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);

  GtkWidget* window_ = nullptr;
  base::GRefPtr<WebKitWebView> view_;
  std::string loading_uri_;
  bool load_finished_ = false;
  bool refuse_page_navigations_ = false;
  std::vector<std::string> page_navigations_;
  std::optional<fw::SignalConnection> policy_connection_;
  std::optional<fw::SignalConnection> load_connection_;
};

// Texts of the test's own JavaScript files (fake_page_api.js, page_helpers.js).
std::string test_script(const std::string& name);

}  // namespace bridge_test
