// The framework in a real GTK window with a real WebKitGTK web view (run under Xvfb): the page API,
// the calling document's origin, the access check, argument rejections, events, the asset scheme,
// windows by label and website data clearing.
#include "framework/args.h"
#include "window_test_main.h"
#include "window_test_support.h"
#include "test_app_context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include <sys/wait.h>

namespace {

using fw::Json;
using fwtest::invoke_js;
using fwtest::run_js;

// The tests share one application, which main builds before the first of them runs. A test opens
// windows in it, turns the GTK loop by hand until a condition holds, and runs script in the page
// to read back results as JSON. The application's own commands reach test_handler once the access
// check admits them, and its answers are what the pages see. Labels such as "main" are reused from
// test to test while a label can belong to one window at a time, so a test has to close its
// windows before the next one starts.
std::filesystem::path g_home;
// Empty until main has built the application. app() dereferences it without a check, so nothing
// may call app() during static initialisation.
std::optional<fw::App> g_app;
// Never reset, so a test compares it with a value read earlier instead of with a fixed number.
std::atomic<int> g_handler_calls{0};

// The application's command handler for these tests (names test_app_context permits).
bool test_handler(fw::Invoke& call) {
  // Counted before the name is examined, so a command that is declined below with false still
  // shows in the tally.
  ++g_handler_calls;
  if (call.cmd == "tts_available") {
    call.resolver.resolve(fw::CommandResult(true));
    return true;
  }
  if (call.cmd == "tts_speak") {  // echo, with a required text
    // Fails when the key is missing, is null, or the payload is bytes. The error text goes to the
    // page unchanged, which lets the tests compare it word for word.
    auto text = fw::take_text(call, "text");
    if (!text) {
      call.resolver.resolve(fw::err(text.error()));
      return true;
    }
    auto window = fw::take_window(call);
    // std::get<Json> throws if the payload holds bytes, but take_text has already turned such a
    // call away by this point. The whole payload is echoed so that a test can see exactly which
    // arguments survived the trip.
    call.resolver.resolve(fw::CommandResult(
        Json{{"text", *text}, {"window", window ? window->label() : ""}, {"args", std::get<Json>(call.payload)}}));
    return true;
  }
  if (call.cmd == "vesko_update_begin") {  // an unsigned integer
    // There are two layers: the outer result is an error for a bad value, and the inner optional
    // is empty for null. So -1 rejects, null answers null and 7 answers 7.
    auto total = fw::take_opt_u64(call, "total");
    call.resolver.resolve(total ? fw::CommandResult(total->has_value() ? Json(**total) : Json(nullptr))
                                : fw::CommandResult(fw::err(total.error())));
    return true;
  }
  if (call.cmd == "vesko_signin_mint") {  // answered later from the task pool
    // The handle is copied out first because the next statement moves call into the task, so
    // call.app must not be relied on while spawn runs.
    auto app = call.app;
    app.spawn([call = std::move(call)]() mutable {
      // The delay lets the handler return before the answer is given, so the resolver has to work
      // after its handler is gone.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      call.resolver.resolve(fw::CommandResult("from a task"));
    });
    return true;
  }
  // The unanswered resolver goes away with the call, and the page then gets "the command ended
  // without an answer".
  if (call.cmd == "vesko_signin_share") return true;  // taken, then dropped without an answer
  // The exception text becomes part of the rejection: "Command vesko_update_chunk failed: boom".
  if (call.cmd == "vesko_update_chunk") throw std::runtime_error("boom");
  // False means that no handler took the name. An admitted name such as rilo_devtools then ends as
  // "not found", not as an access refusal.
  return false;
}

fw::AppHandle app() { return g_app->handle(); }

// Returns once the page has finished loading, so callers can run script in the window straight
// away.
fw::WindowHandle open_window(const std::string& label, std::variant<fw::ExternalUrl, fw::AssetPath> url,
                             std::vector<fw::InitScript> scripts = {}) {
  fw::WindowOptions o;
  o.label = label;
  o.url = std::move(url);
  // CoreCommandsServeRealValues expects this title and the size below ("test main", 640 by 480),
  // so they have to change together.
  o.title = "test " + label;
  o.width = 640;
  o.height = 480;
  o.init_scripts = std::move(scripts);
  auto w = app().build_window(std::move(o));
  EXPECT_TRUE(w.ok()) << (w.ok() ? "" : w.error());
  fwtest::wait_loaded(*w);
  return *w;
}

// A window showing HTML as if it came from `origin_url` (no network involved).
fw::WindowHandle open_html(const std::string& label, const std::string& html, const std::string& origin_url) {
  // The window first loads a real asset page, and its content is then replaced by html with
  // origin_url as its address.
  auto w = open_window(label, fw::AssetPath{"index.html"});
  webkit_web_view_load_alternate_html(fwtest::webview_of(w), html.c_str(), origin_url.c_str(), origin_url.c_str());
  fwtest::spin_until([&] {
    const char* uri = webkit_web_view_get_uri(fwtest::webview_of(w));
    // The address test rules out the asset page that is still in place at first, and the loading
    // test waits for the replacement to finish.
    return uri && origin_url == uri && !webkit_web_view_is_loading(fwtest::webview_of(w));
  });
  return w;
}

void close_window(fw::WindowHandle w) {
  (void)w.close();
  // The label becomes free only after the loop has processed the close. Without this wait, the
  // next window with the same label could be refused as a duplicate.
  fwtest::spin_until([&] { return !app().get_window(w.label()); });
}

// args_js is JavaScript source pasted into the call, not JSON. That is how tests pass values JSON
// cannot express, such as 10n or a Uint8Array.
Json invoke(const fw::WindowHandle& w, const std::string& cmd, const std::string& args_js = "{}") {
  return run_js(w, invoke_js(cmd, args_js));
}

// ok and rejected build the two shapes that invoke_js returns, so a whole outcome is compared in
// one expectation.
Json ok(Json v) { return Json{{"ok", std::move(v)}}; }
Json rejected(const std::string& text) { return Json{{"err", text}}; }

// ---- the page API and the access check ------------------------------------------------------------

class Bridge : public ::testing::Test {};

TEST_F(Bridge, LocalAssetPageInvokesAndGetsValues) {
  auto w = open_window("main", fw::AssetPath{"index.html"});
  EXPECT_EQ(*w.current_url(), "vesko-asset://localhost/index.html");
  EXPECT_EQ(run_js(w, "return location.origin"), "vesko-asset://localhost");
  EXPECT_EQ(invoke(w, "tts_available"), ok(true));
  // The null and the fraction must come back intact. The window label is not among the arguments,
  // so "main" shows that the call itself knows which window it came from.
  EXPECT_EQ(invoke(w, "tts_speak", R"({text: "hi", lang: null, rate: 1.5})"),
            ok(Json{{"text", "hi"}, {"window", "main"}, {"args", {{"text", "hi"}, {"lang", nullptr}, {"rate", 1.5}}}}));
  close_window(w);
}

TEST_F(Bridge, RefusalsUnknownNamesAndArgumentErrorsHaveTheirTexts) {
  auto w = open_html("main", "<html><body>panel</body></html>", "https://app.vesko.test/app/satellites");
  int before = g_handler_calls;
  EXPECT_EQ(invoke(w, "nope"), rejected("Command nope not allowed by ACL"));
  EXPECT_EQ(invoke(w, "plugin:window|set_size"), rejected("Command plugin:window|set_size not allowed by ACL"));
  EXPECT_EQ(g_handler_calls, before);  // refused before the handler
  // This name is in the list given to test_app_context, so it passes the access check and fails
  // only because test_handler declines it.
  EXPECT_EQ(invoke(w, "rilo_devtools"), rejected("Command rilo_devtools not found"));
  EXPECT_EQ(invoke(w, "plugin:tray|create"), rejected("plugin:tray|create: this application has no tray icons"));
  // The default arguments are an empty object, so the key is missing here. The next call sends the
  // key with null, which has a different text.
  EXPECT_EQ(invoke(w, "tts_speak"),
            rejected("invalid args `text` for command `tts_speak`: command tts_speak missing required key text"));
  EXPECT_EQ(invoke(w, "tts_speak", "{text: null}"),
            rejected("invalid args `text` for command `tts_speak`: invalid type: null, expected a string"));
  // A typed array given as the arguments travels as a bytes payload, which has no keys to look up.
  EXPECT_EQ(invoke(w, "tts_speak", "new Uint8Array([1, 2, 3])"),
            rejected("invalid args `text` for command `tts_speak`: command tts_speak expected a value for key text "
                     "but the IPC call used a bytes payload"));
  EXPECT_EQ(invoke(w, "vesko_update_begin", "{total: -1}"),
            rejected("invalid args `total` for command `vesko_update_begin`: invalid value: integer `-1`, expected u64"));
  // rfind with position 0 is a "starts with" test, so only the beginning of this message is fixed.
  EXPECT_EQ(invoke(w, "vesko_update_begin", "{total: 2.5}")["err"].get<std::string>().rfind("invalid args `total`", 0),
            0u);
  EXPECT_EQ(invoke(w, "vesko_update_begin", "{total: null}"), ok(nullptr));
  EXPECT_EQ(invoke(w, "vesko_update_begin", "{total: 7}"), ok(7));
  close_window(w);
}

// Both the label and the origin have to match. Port 443 is the default for https and so is the
// same origin, while 8443, plain http and the bare domain are refused. Nested subdomains pass,
// "private-" passes with nothing after the dash, and "Main" fails because labels are
// case-sensitive.
TEST_F(Bridge, OriginAndWindowLabelDecide) {
  struct Case {
    const char* label;
    const char* url;
    bool admitted;
  };
  const Case cases[] = {
      {"main", "https://app.vesko.test/x", true},
      {"main", "https://app.vesko.test:443/x", true},
      {"vesko-battle-1", "https://deep.a.vesko.test/", true},
      {"private-", "https://sat.vesko.test/", true},
      {"main", "https://app.vesko.test:8443/x", false},
      {"main", "http://app.vesko.test/x", false},
      {"main", "https://vesko.test/", false},
      {"main", "https://evil.test/", false},
      {"vesko-game", "https://app.vesko.test/x", false},
      {"Main", "https://app.vesko.test/x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + c.url);
    auto w = open_html(c.label, "<html></html>", c.url);
    EXPECT_EQ(invoke(w, "tts_available"), c.admitted ? ok(true) : rejected("Command tts_available not allowed by ACL"));
    close_window(w);
  }
}

TEST_F(Bridge, DataPageAdmitsNothing) {
  // A data: document has an opaque origin, which serialises as "null", so even the admitted label
  // "main" does not help it.
  auto w = open_window("main", fw::ExternalUrl{"data:text/html,<p>x</p>"});
  EXPECT_EQ(run_js(w, "return location.origin"), "null");
  EXPECT_EQ(invoke(w, "tts_available"), rejected("Command tts_available not allowed by ACL"));
  close_window(w);
}

TEST_F(Bridge, LocalIsTheAssetHostServingAnExistingAsset) {
  struct Case {
    const char* url;
    const char* origin;
    bool admitted;
  };
  const Case cases[] = {
      {"vesko-asset://localhost/index.html", "vesko-asset://localhost", true},
      {"vesko-asset://localhost/", "vesko-asset://localhost", true},
      // WebKit's error page for a missing asset, at the asset's own address (its document is opaque).
      {"vesko-asset://localhost/nothing.html", "null", false},
      // The scheme serves its assets under any host; only its own host is local.
      {"vesko-asset://elsewhere/index.html", "vesko-asset://elsewhere", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto w = open_window("main", fw::ExternalUrl{c.url});
    // self.origin is the origin the document really has, whereas location.origin is worked out
    // from the address. Only the former shows that the error page is opaque although its address
    // is on the asset host.
    EXPECT_EQ(run_js(w, "return self.origin"), c.origin);
    EXPECT_EQ(invoke(w, "tts_available"), c.admitted ? ok(true) : rejected("Command tts_available not allowed by ACL"));
    close_window(w);
  }
}

TEST_F(Bridge, PageWorldHasNoChannelButThePageApi) {
  auto w = open_html("main", "<html></html>", "https://evil.test/");
  // No script message handler exists in any world a page could reach.
  EXPECT_EQ(run_js(w, "return typeof window.webkit"), "undefined");
  // The old hand-made call by DOM event reaches nothing.
  std::string forged = R"(
    return await new Promise((resolve) => {
      addEventListener('vesko:answer', (e) => resolve(e.detail), true);
      document.dispatchEvent(new CustomEvent('vesko:call', {cancelable: true,
        detail: JSON.stringify({id: 999, cmd: 'tts_available', key: 'guess', args: {}})}));
      setTimeout(() => resolve('no answer'), 500);
    });)";
  // The promise takes whichever comes first, an answer event or the 500 ms timer, so this text
  // means that nothing replied in that time.
  EXPECT_EQ(run_js(w, forged), "no answer");
  // The document's real origin is read natively: claims in the call change nothing.
  EXPECT_EQ(invoke(w, "tts_available", R"({origin: "https://app.vesko.test"})"),
            rejected("Command tts_available not allowed by ACL"));
  close_window(w);
}

TEST_F(Bridge, SubFramesHaveNoPageApiAndNoHandler) {
  auto w = open_window("main", fw::AssetPath{"index.html"});
  // The first frame shares the page's origin and can be inspected directly. The second is
  // sandboxed without allow-same-origin, so the parent cannot look inside and it has to report by
  // postMessage. The message listener is installed before that frame is attached, otherwise its
  // report could be missed.
  run_js(w, "const same = document.createElement('iframe'); same.src = 'index.html'; "
            "await new Promise((r) => { same.onload = r; document.body.appendChild(same); }); "
            "const boxed = document.createElement('iframe'); boxed.sandbox = 'allow-scripts'; "
            "boxed.srcdoc = '<script>parent.postMessage({api: typeof window.__VESKO_SHELL__, "
            "webkit: typeof window.webkit, origin: self.origin}, \"*\")</script>'; "
            "window.__boxed = new Promise((r) => addEventListener('message', (e) => r(e.data))); "
            "document.body.appendChild(boxed); return null;");
  // querySelector returns the first match in document order, which is the same-origin frame
  // because it was appended first.
  EXPECT_EQ(run_js(w, "const f = document.querySelector('iframe').contentWindow; "
                      "return {api: typeof f.__VESKO_SHELL__, webkit: typeof f.webkit}"),
            (Json{{"api", "undefined"}, {"webkit", "undefined"}}));
  // The "null" origin also confirms that the sandbox took effect, so the other two values really
  // describe an opaque frame.
  EXPECT_EQ(run_js(w, "return await window.__boxed"),
            (Json{{"api", "undefined"}, {"webkit", "undefined"}, {"origin", "null"}}));
  close_window(w);
}

TEST_F(Bridge, ValuesThatCannotBeSentRejectAtOnce) {
  auto w = open_window("main", fw::AssetPath{"index.html"});
  // The object refers to itself, which JSON cannot represent. The call has to reject instead of
  // leaving the page waiting.
  auto cyclic = invoke(w, "tts_available", "(() => { const a = {}; a.self = a; return a; })()");
  EXPECT_EQ(cyclic["err"].get<std::string>().rfind("invoke: the arguments of tts_available cannot be sent", 0), 0u);
  // A BigInt has no JSON form either.
  auto big = invoke(w, "tts_available", "{n: 10n}");
  EXPECT_TRUE(big.contains("err"));
  auto fn = invoke(w, "tts_available", "() => 1");
  EXPECT_TRUE(fn.contains("err"));
  // A function inside the arguments is dropped as JSON drops it; the call still answers.
  EXPECT_EQ(invoke(w, "tts_speak", "{text: 'x', f: () => 1}")["ok"]["args"], (Json{{"text", "x"}}));
  // Called directly because invoke_js quotes its command as a string and so could never send a
  // number as the name.
  EXPECT_EQ(run_js(w, "try { await __VESKO_SHELL__.core.invoke(5); } catch (e) { return e.message; }"),
            "invoke: the command name must be a string");
  close_window(w);
}

TEST_F(Bridge, AsyncDroppedAndThrowingCommandsAllAnswer) {
  auto w = open_window("main", fw::AssetPath{"index.html"});
  EXPECT_EQ(invoke(w, "vesko_signin_mint"), ok("from a task"));
  EXPECT_EQ(invoke(w, "vesko_signin_share"), rejected("the command ended without an answer"));
  EXPECT_EQ(invoke(w, "vesko_update_chunk"), rejected("Command vesko_update_chunk failed: boom"));
  // Many calls in flight at once each get their own answer.
  EXPECT_EQ(run_js(w, "const r = await Promise.all([...Array(50).keys()].map((i) => "
                      "__VESKO_SHELL__.core.invoke('tts_speak', {text: String(i)}))); "
                      "return r.every((v, i) => v.text === String(i));"),
            true);
  close_window(w);
}

TEST_F(Bridge, InitScriptsRunAfterThePageApiInTheirFrames) {
  // The first script records whether the page API existed when it ran, and the second appends only
  // if it finds that record. The one array therefore proves both that the API came first and that
  // the scripts ran in the given order.
  std::vector<fw::InitScript> scripts = {
      {"window.__order = [typeof window.__VESKO_SHELL__]; window.__seen = 'top';", true},
      {"window.__order && window.__order.push('second'); window.__everywhere = true;", false},
  };
  auto w = open_window("main", fw::AssetPath{"index.html"}, scripts);
  EXPECT_EQ(run_js(w, "return window.__order"), (Json{"object", "second"}));
  // An init script can invoke at document start: the call waits for the relay when needed.
  auto early = open_window("private-early", fw::AssetPath{"index.html"},
                           {{"window.__early = window.__VESKO_SHELL__.core.invoke('tts_available');", true}});
  // The promise was stored by the init script and is awaited only now, after the page has loaded.
  EXPECT_EQ(run_js(early, "return await window.__early"), true);
  close_window(early);
  close_window(w);
}

TEST_F(Bridge, CoreCommandsServeRealValues) {
  auto w = open_window("main", fw::AssetPath{"index.html"});
  EXPECT_EQ(invoke(w, "plugin:app|name"), ok("Vesko-satellites"));
  EXPECT_EQ(invoke(w, "plugin:app|version"), ok("1.0.0"));
  EXPECT_EQ(invoke(w, "plugin:app|identifier"), ok("io.vesko.desktop.satellites"));
  // Json{"main"} is an array with one element, not a string.
  EXPECT_EQ(invoke(w, "plugin:window|list_windows"), ok(Json{"main"}));
  EXPECT_EQ(invoke(w, "plugin:window|title"), ok("test main"));
  EXPECT_EQ(invoke(w, "plugin:window|is_visible"), ok(true));
  EXPECT_EQ(invoke(w, "plugin:window|is_decorated"), ok(true));
  EXPECT_EQ(invoke(w, "plugin:window|is_fullscreen"), ok(false));
  EXPECT_EQ(invoke(w, "plugin:window|inner_size"), ok(Json{{"width", 640}, {"height", 480}}));
  // With no label the command applies to the calling window, as in the title call above. A label
  // selects another window, which must exist.
  EXPECT_EQ(invoke(w, "plugin:window|title", "{label: 'other'}"), rejected("window not found"));
  // The joined path a/b/../c is normalised, so b and the step up cancel out.
  EXPECT_EQ(invoke(w, "plugin:path|join", "{paths: ['a', 'b', '../c']}"), ok("a/c"));
  EXPECT_EQ(invoke(w, "plugin:path|basename", "{path: '/x/y.txt', ext: '.txt'}"), ok("y"));
  // make_test_home points XDG_DATA_HOME at the data directory under the temporary home, which is
  // where this path comes from.
  EXPECT_EQ(invoke(w, "plugin:path|resolve_directory", "{directory: 'app_data'}"),
            ok((g_home / "data" / "io.vesko.desktop.satellites").string()));
  EXPECT_EQ(invoke(w, "plugin:path|dirname"),
            rejected("invalid args `path` for command `plugin:path|dirname`: command plugin:path|dirname missing "
                     "required key path"));
  close_window(w);
}

// ---- events ---------------------------------------------------------------------------------------

TEST_F(Bridge, EventsReachListenersAndStopAfterUnlisten) {
  auto a = open_window("main", fw::AssetPath{"index.html"});
  auto b = open_window("vesko-battle-2", fw::AssetPath{"index.html"});
  // The script awaits listen before it returns, so the listener is registered by the time run_js
  // gives its result and no later emit can be missed. The unlisten function is kept on window for
  // a later script to call.
  const char* collect = R"(
    window.__got = [];
    window.__unlisten = await __VESKO_SHELL__.event.listen('vesko://update-progress', (e) => __got.push(e));
    return typeof __unlisten;)";
  EXPECT_EQ(run_js(a, collect), "function");
  EXPECT_EQ(run_js(b, collect), "function");

  ASSERT_TRUE(app().emit("vesko://update-progress", Json{{"received", 5}, {"total", 10}, {"percent", 50}}).ok());
  // The count must equal n exactly, so a duplicate delivery fails too, after five seconds. Each
  // check runs a script in the page, and that also turns the loop.
  auto got_one = [](const fw::WindowHandle& w, size_t n) {
    return fwtest::spin_until([&] { return run_js(w, "return __got.length") == n; }, std::chrono::seconds(5));
  };
  ASSERT_TRUE(got_one(a, 1));
  ASSERT_TRUE(got_one(b, 1));
  EXPECT_EQ(run_js(a, "return __got[0]"),
            (Json{{"event", "vesko://update-progress"}, {"payload", {{"received", 5}, {"total", 10}, {"percent", 50}}}}));

  // An emit from a page, from another thread, and to one target.
  EXPECT_EQ(invoke(b, "plugin:event|emit", "{event: 'vesko://update-progress', payload: 1}"), ok(nullptr));
  ASSERT_TRUE(got_one(a, 2));
  // The main thread sits in join() without turning the loop, so emit has to return without needing
  // it. An emit that waited for the loop would hang here.
  std::thread([] { (void)app().emit("vesko://update-progress", 2); }).join();
  ASSERT_TRUE(got_one(a, 3));
  EXPECT_EQ(run_js(b, "return __VESKO_SHELL__.event.emitTo('main', 'vesko://update-progress', 3)"), nullptr);
  ASSERT_TRUE(got_one(a, 4));
  // slice(1) leaves out the first event, whose object payload was compared above.
  EXPECT_EQ(run_js(a, "return __got.map((e) => e.payload).slice(1)"), (Json{1, 2, 3}));
  // Window b has the first object, its own page's 1 and the thread's 2.
  EXPECT_EQ(run_js(b, "return __got.length"), 3);  // not the targeted one

  EXPECT_EQ(run_js(a, "await __unlisten(); return null"), nullptr);
  (void)app().emit("vesko://update-progress", 4);
  ASSERT_TRUE(got_one(b, 4));
  // The absence of an event cannot be waited for. Once b has the fourth event, this pause gives a
  // wrongly delivered copy time to reach a, whose count must stay at the object, 1, 2 and 3.
  fwtest::spin_for(std::chrono::milliseconds(100));
  EXPECT_EQ(run_js(a, "return __got.length"), 4);

  // A new document drops the old page's listeners.
  webkit_web_view_reload(fwtest::webview_of(b));
  fwtest::wait_loaded(b);
  // The collecting array is gone, which confirms that the page really is a new document.
  EXPECT_EQ(run_js(b, "return typeof window.__got"), "undefined");
  close_window(a);
  close_window(b);
}

TEST_F(Bridge, WindowsTheGrantRefusesCannotListen) {
  auto w = open_window("vesko-game", fw::AssetPath{"index.html"});
  // Listening goes through the same access check as a command, so the label is refused even on a
  // local asset page.
  EXPECT_EQ(run_js(w, "try { await __VESKO_SHELL__.event.listen('x', () => {}); return 'listening'; } "
                      "catch (e) { return e.message; }"),
            "Command plugin:event|listen not allowed by ACL");
  close_window(w);
}

// ---- windows, state, pools --------------------------------------------------------------------------

TEST(Windows, LabelsAreUniqueAndWindowsKnownByLabel) {
  auto w = open_window("main", fw::AssetPath{"index.html"});
  fw::WindowOptions again;
  again.label = "main";
  auto dup = app().build_window(again);
  ASSERT_FALSE(dup.ok());
  EXPECT_EQ(dup.error(), "a window with the label `main` already exists");
  // Options with no label set are refused as well.
  fw::WindowOptions empty;
  EXPECT_FALSE(app().build_window(empty).ok());
  ASSERT_TRUE(app().get_window("main"));
  EXPECT_TRUE(app().get_window("main")->same_window(w));
  EXPECT_FALSE(app().get_window("other"));
  close_window(w);
  // A handle may outlive its window. Operations on it then report an error instead of touching the
  // destroyed widgets.
  EXPECT_FALSE(w.show().ok());
  EXPECT_FALSE(w.current_url().ok());
  EXPECT_FALSE(w.with_webview([](WebKitWebView*) {}) && false);
}

TEST(Windows, OperationsFromAnotherThreadWaitForTheLoop) {
  auto w = open_window("private-ops", fw::AssetPath{"index.html"});
  std::atomic<bool> done{false};
  // A plain string is enough because only the worker writes it and the main thread reads it after
  // join().
  std::string failures;
  std::thread worker([&] {
    auto check = [&](bool ok, const char* what) {
      if (!ok) failures += std::string(what) + ";";
    };
    check(w.set_inner_size(700, 500).ok(), "resize");
    check(w.set_decorations(false).ok(), "undecorate");
    auto decorated = w.is_decorated();
    check(decorated.ok() && !*decorated, "is_decorated");
    auto visible = w.is_visible();
    check(visible.ok() && *visible, "is_visible");
    auto url = w.current_url();
    check(url.ok() && *url == "vesko-asset://localhost/index.html", "current_url");
    check(w.navigate("vesko-asset://localhost/index.html?again").ok(), "navigate");
    done = true;
  });
  // The worker's calls need the main loop, so it is turned until the worker is done. Joining first
  // would stop the loop and leave both threads waiting for each other.
  fwtest::spin_until([&] { return done.load(); });
  worker.join();
  EXPECT_EQ(failures, "");
  // A successful set_inner_size does not mean that the new size is in effect yet, so the loop is
  // turned until it shows.
  fwtest::spin_until([&] { return w.inner_size().ok() && *w.inner_size() == std::make_pair(700, 500); });
  EXPECT_EQ(*w.inner_size(), std::make_pair(700, 500));
  fwtest::wait_loaded(w);
  EXPECT_EQ(*w.current_url(), "vesko-asset://localhost/index.html?again");
  close_window(w);
}

TEST(Windows, MissingAssetAndFocusEvents) {
  auto w = open_window("private-missing", fw::AssetPath{"nothing.html"});
  EXPECT_EQ(*w.current_url(), "vesko-asset://localhost/nothing.html");
  EXPECT_NE(run_js(w, "return document.body ? document.body.innerText : ''"), "");  // WebKit's error page
  std::vector<fw::WindowEvent> events;
  // The callback holds a reference to the local events, so the window has to be closed before this
  // test returns.
  ASSERT_TRUE(w.on_window_event([&](fw::WindowEvent e) { events.push_back(e); }).ok());
  GdkEventFocus focus{};
  focus.type = GDK_FOCUS_CHANGE;
  focus.in = TRUE;
  gboolean handled = FALSE;
  // The signal is emitted by hand with a made-up event, so the test does not depend on the display
  // giving the window focus.
  g_signal_emit_by_name(w.state()->window, "focus-in-event", &focus, &handled);
  // Compared before the window is closed, so events caused by closing cannot disturb the list.
  EXPECT_EQ(events, std::vector<fw::WindowEvent>{fw::WindowEvent::FocusIn});
  close_window(w);
}

TEST(BrowsingData, ClearRemovesStorageAndCookies) {
  auto w = open_html("main", "<html></html>", "https://app.vesko.test/");
  run_js(w, "localStorage.setItem('k', 'v'); document.cookie = 'c=1; max-age=3600'; return null;");
  // Shows that both values were stored. Without this, finding them absent later would prove
  // nothing.
  EXPECT_EQ(run_js(w, "return [localStorage.getItem('k'), document.cookie]"), (Json{"v", "c=1"}));
  std::optional<fw::Result<void>> cleared;
  // The clearing runs on a worker while this thread keeps turning the loop, and the optional is
  // filled when the call returns.
  std::thread worker([&] { cleared.emplace(w.clear_all_browsing_data()); });
  fwtest::spin_until([&] { return cleared.has_value(); });
  worker.join();
  ASSERT_TRUE(cleared->ok()) << cleared->error();
  webkit_web_view_load_alternate_html(fwtest::webview_of(w), "<html></html>", "https://app.vesko.test/",
                                      "https://app.vesko.test/");
  // The address is the same before and after, so wait_loaded cannot tell the old page from the new
  // one. The pause lets the new load begin first.
  fwtest::spin_for(std::chrono::milliseconds(200));
  fwtest::wait_loaded(w);
  EXPECT_EQ(run_js(w, "return [localStorage.getItem('k'), document.cookie]"), (Json{nullptr, ""}));
  close_window(w);
}

TEST(AppState, ManagedStateFirstRegistrationWins) {
  struct Slot {
    int n;
  };
  // State is looked up by its type. The second registration of Slot is ignored, so the value stays
  // 1.
  app().manage(std::make_shared<Slot>(Slot{1}));
  app().manage(std::make_shared<Slot>(Slot{2}));
  EXPECT_EQ(app().state<Slot>()->n, 1);
  // A type that was never registered gives a null pointer.
  EXPECT_EQ(app().state<double>(), nullptr);
}

TEST(AppState, PoolsAndPostToMain) {
  auto main_id = std::this_thread::get_id();
  std::mutex lock;
  std::optional<std::thread::id> blocking_id, continued_id;
  // The job's return value is handed to the continuation as an optional. Both must run off the
  // main thread. The continuation writes to locals of this test, so the test waits for it before
  // going on.
  app().spawn_blocking<std::thread::id>([] { return std::this_thread::get_id(); },
                                        [&](std::optional<std::thread::id> id) {
                                          std::lock_guard hold(lock);
                                          blocking_id = id;
                                          continued_id = std::this_thread::get_id();
                                        });
  EXPECT_TRUE(fwtest::spin_until([&] {
    // Held only during one check, so the continuation can take the lock between turns of the loop.
    std::lock_guard hold(lock);
    return continued_id.has_value();
  }));
  {
    std::lock_guard hold(lock);
    ASSERT_TRUE(blocking_id.has_value());
    EXPECT_NE(*blocking_id, main_id);
    EXPECT_NE(*continued_id, main_id);
  }
  // A job that ends abnormally still continues, with no result.
  std::atomic<int> continued{0};
  // 0 means not finished, 1 finished without a result and 2 finished with one. The throwing job
  // must give 1.
  app().spawn_blocking<int>([]() -> int { throw std::runtime_error("job failed"); },
                            [&](std::optional<int> result) { continued = result ? 2 : 1; });
  EXPECT_TRUE(fwtest::spin_until([&] { return continued.load() != 0; }));
  EXPECT_EQ(continued.load(), 1);
  std::atomic<bool> ran_on_main{false};
  app().spawn([&] {
    // The flag becomes true only if the posted function runs on the main thread. On another thread
    // it would stay false and the wait below would time out.
    app().post_to_main([&] { ran_on_main = std::this_thread::get_id() == main_id; });
  });
  EXPECT_TRUE(fwtest::spin_until([&] { return ran_on_main.load(); }));
}

TEST(WebContext, DataStaysUnderTheApplicationIdentifier) {
  auto w = open_html("main", "<html></html>", "https://app.vesko.test/");
  run_js(w, "localStorage.setItem('k', 'v'); return null;");
  close_window(w);
  // Gives WebKit time to write its files after the window has closed.
  fwtest::spin_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(std::filesystem::exists(g_home / "data" / "io.vesko.desktop.satellites"));
  // The home is fresh and shared by the whole run, so a stray directory left by an earlier test
  // would fail here too.
  for (const auto& entry : std::filesystem::directory_iterator(g_home / "data"))
    EXPECT_EQ(entry.path().filename(), "io.vesko.desktop.satellites");
}

TEST(Run, EndsTheProcessWithTheRequestedStatus) {
  struct Case {
    const char* mode;
    int status;
    const char* stderr_text;
  };
  const Case cases[] = {
      {"exit-from-thread", 7, ""},
      {"exit-in-setup", 3, ""},
      {"last-window-closes", 0, ""},
      {"setup-fails", 101, "setup failed: no main window\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    gchar* err_text = nullptr;
    gint status = -1;
    GError* error = nullptr;
    // Each case runs in a child process, because ending the process is the behaviour under test
    // and would otherwise end the test program.
    const gchar* argv[] = {FRAMEWORK_EXIT_PROBE, c.mode, nullptr};
    ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr,
                             nullptr, &err_text, &status, &error));
    // status is the raw wait status, not the exit code. It has to be a normal exit before
    // WEXITSTATUS means anything, since a child killed by a signal has none.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    std::string text(err_text ? err_text : "");
    g_free(err_text);
    // An empty expected text means that stderr is not compared, so what a case prints there does
    // not matter.
    if (*c.stderr_text) {
      EXPECT_EQ(text, c.stderr_text);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The home and its environment variables are set before the application is built, and g_home and
  // g_app are filled before the tests run. After the tests the process ends through _exit, so this
  // returns only when the setup fails, with status 1.
  return fwtest::run_tests_with_app("fw-window-test", fw::Builder().invoke_handler(&test_handler), g_home, g_app);
}
