/*
 * Carries a page's call from WebKit's user message signal to a command and brings the answer back.
 * The signal handler takes messages of the call type, and the call then passes the key check, the
 * origin and access checks and the argument parsing, in that order, before a core command or the
 * application's handler gets it. Calls are served on the main thread, but a command may resolve
 * from another thread, in which case the answer is posted back to the main loop. The file also
 * sends events to the page.
 */
#include "framework/bridge.h"

#include "framework/bridge_protocol.h"
#include "framework/bridge_wire.h"
#include "framework/command_key.h"
#include "framework/core_commands.h"
#include "framework/main_thread.h"

#include <cstring>

namespace fw {

namespace {

using WindowRef = std::shared_ptr<WindowState>;

// The user message of one call; its reply goes back on the main thread, at most once.
class PendingReply {
 public:
  // Takes its own reference to the message, since a command may answer long after the signal
  // handler has returned.
  explicit PendingReply(WebKitUserMessage* message) : message_(base::GRefPtr<WebKitUserMessage>::retain(message)) {}
  void send(bool ok, const std::string& text) {
    // The reply is floating: sending it takes it.
    GVariant* members[] = {g_variant_new_boolean(ok), g_variant_new_string(text.c_str())};
    webkit_user_message_send_reply(message_.get(),
                                   webkit_user_message_new(wire::kAnswerMessage, g_variant_new_tuple(members, 2)));
  }
  void send(const CommandResult& result) { send(result.ok(), answer_text(result)); }

 private:
  base::GRefPtr<WebKitUserMessage> message_;
};

// Holds the application weakly, so an unanswered call does not keep it alive; if the application
// or its loop is gone, the answer is dropped.
void answer_from_any_thread(const std::weak_ptr<AppState>& weak_app, std::shared_ptr<PendingReply> reply,
                            CommandResult result) {
  auto app = weak_app.lock();
  if (!app) return;
  if (app->on_main_thread()) {
    reply->send(result);
    return;
  }
  app->post([reply = std::move(reply), result = std::move(result)] { reply->send(result); });
}

void handle_call(const std::shared_ptr<AppState>& app, const WindowRef& window, std::string cmd,
                 std::variant<Json, std::string> payload, std::shared_ptr<PendingReply> reply) {
  FW_ASSERT_MAIN_THREAD();
  const bool core = is_core_command_key(cmd);
  std::string name = cmd;  // the handler may move the call away
  // The call carries a window handle only while the GTK window exists; after its destruction
  // take_window reports an error instead.
  Invoke call{std::move(cmd), std::move(payload),
              window->window ? std::optional<WindowHandle>(WindowHandle(window)) : std::nullopt, AppHandle(app),
              Resolver([weak_app = std::weak_ptr<AppState>(app), reply = std::move(reply)](CommandResult result) mutable {
                answer_from_any_thread(weak_app, std::move(reply), std::move(result));
              })};
  if (core) {
    auto result = serve_core_command(app, window, call);
    // An empty result means that no core command has this name, which is different from a command
    // that ran and failed.
    call.resolver.resolve(result ? std::move(*result) : CommandResult(err("Command " + name + " not found")));
    return;
  }
  bool served = false;
  try {
    // True means the handler has taken the call and answers through the resolver, perhaps later;
    // false, or no handler at all, becomes "not found" below.
    served = app->handler && app->handler(call);
  } catch (const std::exception& e) {
    call.resolver.resolve(err("Command " + name + " failed: " + e.what()));
    return;
  } catch (...) {
    call.resolver.resolve(err("Command " + name + " failed"));
    return;
  }
  if (!served) call.resolver.resolve(err("Command " + name + " not found"));
}

// One call from the page API. The key is checked before anything else of the message is read.
void serve_call(const std::shared_ptr<AppState>& app, const WindowRef& window, WebKitUserMessage* message) {
  // The reply object is made first so that each refusal below can answer the page. The fields of
  // the parsed call are views into the message, so the command name and a byte body are copied
  // into strings before they are handed on.
  FW_ASSERT_MAIN_THREAD();
  auto reply = std::make_shared<PendingReply>(message);
  auto call = read_call_message(webkit_user_message_get_parameters(message), app->invoke_key);
  if (!call) {
    reply->send(false, call.error());
    return;
  }
  std::string cmd(call->cmd);
  const PageOrigin& origin = caller_origin(*app, *window, call->origin, call->address);
  // Access is decided before the arguments are parsed, so a refused call costs no JSON work.
  if (auto why = refusal(*app, *window, cmd, origin)) {
    reply->send(false, *why);
    return;
  }
  std::variant<Json, std::string> payload;
  if (call->bytes) {
    payload = std::string(call->body);
  } else {
    auto args = parse_call_arguments(cmd, call->body);
    if (!args) {
      reply->send(false, args.error());
      return;
    }
    payload = std::move(*args);
  }
  handle_call(app, window, std::move(cmd), std::move(payload), std::move(reply));
}

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  // FALSE leaves messages of other names to other handlers; from here on the message counts as
  // handled, whatever the outcome.
  if (std::strcmp(webkit_user_message_get_name(message), wire::kCallMessage) != 0) return FALSE;
  const WindowRef& window = *static_cast<WindowRef*>(data);
  try {
    auto app = window->app.lock();
    if (!app) {
      PendingReply(message).send(false, "the application is gone");
      return TRUE;
    }
    serve_call(app, window, message);
  } catch (const std::exception& e) {
    // Exceptions stop here because they must not unwind through GLib's C frames, which called this
    // function.
    g_warning("invoke bridge: %s", e.what());
  } catch (...) {
    g_warning("invoke bridge: unexpected failure");
  }
  return TRUE;
}

// GLib runs this when the signal connection goes away; it frees the heap-held reference made in
// connect_invoke_bridge.
void drop_window_ref(gpointer data, GClosure*) { std::unique_ptr<WindowRef> owned(static_cast<WindowRef*>(data)); }

}  // namespace

const PageOrigin& caller_origin(const AppState& app, WindowState& window, std::string_view origin_text,
                                std::string_view address) {
  FW_ASSERT_MAIN_THREAD();
  // A page calls from the same document over and over: keep the last one worked out.
  auto& last = window.last_caller;
  // Both texts must match. There is one entry per window, so going from page A to B and back to A
  // works the origin out three times. The returned reference points into that entry and is
  // overwritten by the next call from a different document.
  if (!last || last->origin_text != origin_text || last->address != address) {
    auto exists = [&app](std::string_view key) { return app.assets(key).has_value(); };
    last.emplace(CallerCache{std::string(origin_text), std::string(address),
                             page_origin_of(origin_text, address, app.identity.asset_scheme, exists)});
  }
  return last->origin;
}

std::optional<std::string> refusal(const AppState& app, const WindowState& window, std::string_view cmd,
                                   const PageOrigin& origin) {
  FW_ASSERT_MAIN_THREAD();
  if (!app.access->admits({cmd, is_core_command_key(cmd), window.label, window.label, origin}))
    return "Command " + std::string(cmd) + " not allowed by ACL";
  return std::nullopt;
}

void connect_invoke_bridge(WebKitWebView* webview, const std::shared_ptr<WindowState>& window) {
  // The signal passes a plain pointer, so a shared reference is put on the heap and released to
  // the connection, keeping the window state alive as long as the handler is connected.
  g_signal_connect_data(webview, "user-message-received", G_CALLBACK(&on_user_message),
                        std::make_unique<WindowRef>(window).release(), &drop_window_ref, GConnectFlags(0));
}

void send_event(WebKitWebView* webview, const std::string& event_text) {
  // No cancellable and no callback are given, so the event is sent without waiting and a failed
  // delivery is not reported.
  webkit_web_view_send_message_to_page(
      webview, webkit_user_message_new(wire::kEventMessage, g_variant_new("(s)", event_text.c_str())), nullptr,
      nullptr, nullptr);
}

}  // namespace fw
