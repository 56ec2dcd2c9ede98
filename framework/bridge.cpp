#include "framework/bridge.h"

#include "framework/bridge_protocol.h"
#include "framework/caller_origin.h"
#include "framework/core_commands.h"
#include "framework/invoke_key.h"
#include "framework/page_scripts.h"

namespace fw {

namespace {

using WindowRef = std::shared_ptr<WindowState>;

// The reply object of one script message; answered on the main thread, at most once.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(GObjectPtr<JSCContext>::retain(context)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() { webkit_script_message_reply_unref(reply_); }
  void send(const std::string& text) {
    auto value = GObjectPtr<JSCValue>::adopt(jsc_value_new_string(context_.get(), text.c_str()));
    webkit_script_message_reply_return_value(reply_, value.get());
  }

 private:
  WebKitScriptMessageReply* reply_;
  GObjectPtr<JSCContext> context_;
};

void answer_from_any_thread(const std::weak_ptr<AppState>& weak_app, std::shared_ptr<PendingReply> reply,
                            std::string text) {
  auto app = weak_app.lock();
  if (!app) return;
  if (app->on_main_thread()) {
    reply->send(text);
    return;
  }
  app->post([reply = std::move(reply), text = std::move(text)] { reply->send(text); });
}

bool is_core_key(std::string_view cmd) { return cmd.substr(0, 7) == "plugin:"; }

const config::CallerOrigin& origin_of(WindowState& window, std::string_view origin_text) {
  // A page calls from the same origin over and over: keep the last one worked out.
  if (!window.last_origin || window.last_origin->first != origin_text)
    window.last_origin.emplace(std::string(origin_text), caller_origin_from(origin_text));
  return window.last_origin->second;
}

void handle_call(const std::shared_ptr<AppState>& app, const WindowRef& window, RelayCall relayed,
                 std::shared_ptr<PendingReply> reply) {
  const uint64_t id = relayed.id;
  if (auto why = refusal(*app, *window, relayed.cmd, relayed.key, relayed.origin)) {
    reply->send(encode_answer(id, CommandResult::failure(std::move(*why))));
    return;
  }
  const bool core = is_core_key(relayed.cmd);
  std::string cmd = relayed.cmd;  // the handler may move the call away
  Invoke call{std::move(relayed.cmd), std::move(relayed.payload),
              window->window ? std::optional<WindowHandle>(WindowHandle(window)) : std::nullopt, AppHandle(app),
              Resolver([weak_app = std::weak_ptr<AppState>(app), reply = std::move(reply),
                        id](CommandResult result) mutable {
                answer_from_any_thread(weak_app, std::move(reply), encode_answer(id, result));
              })};
  if (core) {
    auto result = serve_core_command(app, window, call);
    call.resolver.resolve(result ? std::move(*result) : CommandResult::failure("Command " + cmd + " not found"));
    return;
  }
  bool served = false;
  try {
    served = app->handler && app->handler(call);
  } catch (const std::exception& e) {
    call.resolver.resolve(CommandResult::failure("Command " + cmd + " failed: " + e.what()));
    return;
  } catch (...) {
    call.resolver.resolve(CommandResult::failure("Command " + cmd + " failed"));
    return;
  }
  if (!served) call.resolver.resolve(CommandResult::failure("Command " + cmd + " not found"));
}

gboolean on_invoke_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  const WindowRef& window = *static_cast<WindowRef*>(data);
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  try {
    auto app = window->app.lock();
    if (!app || !jsc_value_is_string(value)) {
      pending->send("{}");
      return TRUE;
    }
    auto text = GCharPtr::adopt(jsc_value_to_string(value));
    RelayParse parsed = parse_relay_message(text.get() ? text.get() : "");
    if (!parsed.call) {
      pending->send(parsed.id ? encode_answer(*parsed.id, CommandResult::failure(parsed.error)) : "{}");
      return TRUE;
    }
    handle_call(app, window, std::move(*parsed.call), std::move(pending));
  } catch (const std::exception& e) {
    g_warning("invoke bridge: %s", e.what());
  } catch (...) {
    g_warning("invoke bridge: unexpected failure");
  }
  return TRUE;
}

void drop_window_ref(gpointer data, GClosure*) { std::unique_ptr<WindowRef> owned(static_cast<WindowRef*>(data)); }

}  // namespace

std::optional<std::string> refusal(const AppState& app, WindowState& window, std::string_view cmd,
                                   std::string_view key, std::string_view origin_text) {
  if (!invoke_key_matches(app.invoke_key, key)) return std::string("invalid invoke key");
  const config::CallerOrigin& origin = origin_of(window, origin_text);
  const auto& grant = app.context.grant;
  if (!is_core_key(cmd) && origin.local && !grant.checks_app_commands) return std::nullopt;
  if (!grant.admits(cmd, window.label, window.label, origin))
    return "Command " + std::string(cmd) + " not allowed by ACL";
  return std::nullopt;
}

void connect_invoke_bridge(WebKitUserContentManager* content, const std::shared_ptr<WindowState>& window) {
  std::string signal = std::string("script-message-with-reply-received::") + kInvokeHandler;
  g_signal_connect_data(content, signal.c_str(), G_CALLBACK(&on_invoke_message),
                        std::make_unique<WindowRef>(window).release(), &drop_window_ref, GConnectFlags(0));
}

}  // namespace fw
