/*
 * Drives a real web view from straight-line test code. The constructor queues the user scripts and
 * connects two signal handlers; load() and run() start asynchronous WebKit work and then turn the
 * main loop through wait_until() until a handler or callback has set a flag. The navigation
 * handler uses loading_uri_ to tell the request made by load() from those the page makes itself.
 * Everything runs on the thread that iterates the default main context, so the flags need no
 * locking.
 */
#include "bridge_view.h"

#include "src/init_scripts.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace bridge_test {
namespace {

// A missing mark throws, so a renamed placeholder stops the test and does not leave the fake
// running without its configuration. Only the first occurrence is replaced.
std::string replace_once(std::string text, const std::string& mark, const std::string& value) {
  const size_t at = text.find(mark);
  if (at == std::string::npos) throw std::runtime_error("no " + mark + " in the test script");
  return text.replace(at, mark.size(), value);
}

std::string init_script_text(const ViewOptions& options) {
  switch (options.init) {
    case InitScript::MainWindow:
      return shell::main_window_init_script(options.panel_url, "fa");
    case InitScript::OpenedWindow:
      return shell::opened_window_init_script(options.panel_url);
    case InitScript::BridgeOnly:
      break;
  }
  return std::string(shell::page_script_bridge());
}

// Injection at document start puts the script ahead of the page's own scripts. The manager takes
// its own reference, so the local one is dropped at once.
void add_user_script(WebKitUserContentManager* manager, const std::string& source, bool all_frames) {
  WebKitUserScript* script = webkit_user_script_new(
      source.c_str(), all_frames ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace

std::string test_script(const std::string& name) {
  const std::string path = std::string(BRIDGE_TEST_SOURCE_DIR) + "/" + name;
  base::GCharPtr text;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), text.out(), &length, nullptr)) throw std::runtime_error("cannot read " + path);
  return std::string(text.get(), length);
}

// Built on first use and then shared, so the server and the web context stay the same for all
// views of the test program.
TestWorld& TestWorld::get() {
  static TestWorld world;
  return world;
}

TestWorld::TestWorld() {
  // An ephemeral manager keeps cookies and storage off the disk. With the page server as proxy,
  // made-up hosts such as app.vesko.test reach it without any name lookup.
  auto data = base::GRefPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
  WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(server_.proxy_uri().c_str(), nullptr);
  webkit_website_data_manager_set_network_proxy_settings(data.get(), WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
  webkit_network_proxy_settings_free(proxy);
  context_ = base::GRefPtr<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(data.get()));
}

BridgeView::BridgeView(ViewOptions options) {
  auto manager = base::GRefPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  std::string fake = replace_once(test_script("fake_page_api.js"), "@CONFIG@", options.fake_api.dump());
  // Scripts run in the order they are added, so the fake page API has to go in before the init
  // script that meets it.
  add_user_script(manager.get(), fake, options.all_frames);
  const std::string init = init_script_text(options);
  for (int i = 0; i < options.init_script_runs; ++i) add_user_script(manager.get(), init, options.all_frames);

  // The context and the content manager can be set only at construction, hence g_object_new with
  // properties.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", TestWorld::get().context(),
                                            "user-content-manager", manager.get(), nullptr));
  view_ = base::GRefPtr<WebKitWebView>::retain(view);
  window_ = gtk_offscreen_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window_), 800, 600);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view));
  gtk_widget_show_all(window_);
  policy_connection_.emplace(view, g_signal_connect(view, "decide-policy", G_CALLBACK(&on_decide_policy), this));
  load_connection_.emplace(view, g_signal_connect(view, "load-changed", G_CALLBACK(&on_load_changed), this));
}

BridgeView::~BridgeView() {
  // Both handlers carry this object's address. They go first, because stopping a load can itself
  // emit load-changed.
  policy_connection_.reset();
  load_connection_.reset();
  webkit_web_view_stop_loading(view_.get());
  gtk_widget_destroy(window_);
}

gboolean BridgeView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer data) {
  // For other decisions, such as new windows and responses, FALSE leaves WebKit to its default
  // handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* self = static_cast<BridgeView*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string target = uri ? uri : "";
  // Matches once per load() and is then cleared, so a page that later navigates to the very same
  // address is recorded as doing so by itself.
  if (!self->loading_uri_.empty() && target == self->loading_uri_) {
    self->loading_uri_.clear();
    return FALSE;
  }
  self->page_navigations_.push_back(target);
  if (!self->refuse_page_navigations_) return FALSE;
  // The address is already recorded at this point. Ignoring the decision cancels the navigation,
  // and TRUE tells WebKit that the decision has been dealt with.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void BridgeView::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<BridgeView*>(data)->load_finished_ = true;
}

void BridgeView::load(const std::string& uri) {
  // Both fields are set before the request is made: a flag left true by an earlier load would end
  // the wait at once.
  loading_uri_ = uri;
  load_finished_ = false;
  webkit_web_view_load_uri(view_.get(), uri.c_str());
  if (!wait_until([this] { return load_finished_; })) ADD_FAILURE() << "load of " << uri << " did not finish";
}

// The body gets an async function of its own, so that its return statements still pass through
// JSON.stringify. An undefined result becomes null, because JSON.stringify(undefined) gives no
// text; a body without a return therefore yields a null Json. Failures are reported without ending
// the test, and also yield a null Json.
Json BridgeView::run(const std::string& body) {
  static const std::string helpers = test_script("page_helpers.js");
  const std::string function_body = helpers + "\nconst result = await (async () => {\n" + body +
                                    "\n})();\nreturn JSON.stringify(result === undefined ? null : result);";
  struct Outcome {
    bool done = false;
    std::string json;
    std::string error;
  } outcome;
  // The null world name selects the page's own script world, so the body sees the globals that the
  // page and the init script have set. WebKit waits for the returned promise before it calls back.
  webkit_web_view_call_async_javascript_function(
      view_.get(), function_body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        base::GErrorPtr error;
        auto value = base::GRefPtr<JSCValue>::adopt(
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
        if (value) {
          auto text = base::GCharPtr::adopt(jsc_value_to_string(value.get()));
          out->json = text ? text.get() : "null";
        } else {
          out->error = base::message_of(error);
        }
        out->done = true;
      },
      &outcome);
  if (!wait_until([&] { return outcome.done; }, 20000)) {
    ADD_FAILURE() << "page script did not answer";
    // The callback still refers to outcome: keep iterating until it has run.
    wait_until([&] { return outcome.done; }, 60000);
    return Json();
  }
  if (!outcome.error.empty()) {
    ADD_FAILURE() << "page script failed: " << outcome.error;
    return Json();
  }
  // Parsing without exceptions: text that is not JSON gives a discarded value.
  return Json::parse(outcome.json, nullptr, false);
}

std::string BridgeView::uri() const {
  const char* u = webkit_web_view_get_uri(view_.get());
  return u ? u : "";
}

bool BridgeView::is_loading() const { return webkit_web_view_is_loading(view_.get()); }

unsigned BridgeView::history_length() const {
  return webkit_back_forward_list_get_length(webkit_web_view_get_back_forward_list(view_.get()));
}

// The condition is tested before the deadline, so one that already holds returns true without
// turning the loop. The clock counts microseconds: 10000 ms become 10,000,000.
bool BridgeView::wait_until(const std::function<bool()>& done, int timeout_ms) {
  const gint64 deadline = g_get_monotonic_time() + gint64(timeout_ms) * 1000;
  while (!done()) {
    if (g_get_monotonic_time() > deadline) return false;
    // Wake at least every 10 ms so the deadline is seen even when nothing happens.
    GSource* tick = g_timeout_source_new(10);
    g_source_set_callback(tick, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(tick, nullptr);
    g_main_context_iteration(nullptr, TRUE);
    // Another source may have ended the iteration, so the tick is removed by hand; otherwise
    // unused ticks would pile up in the main context.
    g_source_destroy(tick);
    g_source_unref(tick);
  }
  return true;
}

// The time-out lies a second beyond the wanted span, so the wait ends by its condition: spin(100)
// stops after about 100 ms, with its limit at 1100.
void BridgeView::spin(int ms) {
  const gint64 until = g_get_monotonic_time() + gint64(ms) * 1000;
  wait_until([until] { return g_get_monotonic_time() >= until; }, ms + 1000);
}

}  // namespace bridge_test
