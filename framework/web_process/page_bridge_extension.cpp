// The framework's web process extension: puts the page API into the top frame of every page as native
// functions and carries each call to the UI process as a user message with the calling document's own
// origin and address, read here where no page script can change them. Sub-frames get nothing.
#include "base/glib_ptr.h"
#include "framework/bridge_wire.h"

#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fw {
std::string_view page_script_page_api();  // page_api.js, embedded at build time
}

namespace {

using base::GRefPtr;
using Value = base::GRefPtr<JSCValue>;

struct Settings {
  std::string key;
  std::string global_name;
  bool define_global = true;
};

// Set once when the extension is loaded, read-only afterwards (the web process's main thread only).
Settings g_settings;
WebKitWebExtension* g_extension = nullptr;
WebKitScriptWorld* g_own_world = nullptr;  // where the document's origin is read

// What the extension keeps for one page, attached to its WebKitWebPage.
struct PageState {
  base::GRefPtr<WebKitFrame> top_frame;
  Value deliver;  // the page API's event delivery of the current window
  // The top frame's document, as the UI process is told of it: read at its first call (its origin is
  // settled only once the response's sandbox policy is applied, after the window object is made) and
  // kept until the next document.
  bool document_known = false;
  std::string origin, address;
};

constexpr char kPageStateKey[] = "fw-page-bridge-state";

PageState* state_of(WebKitWebPage* page) {
  auto* state = static_cast<PageState*>(g_object_get_data(G_OBJECT(page), kPageStateKey));
  if (state) return state;
  auto owned = std::make_unique<PageState>();
  state = owned.get();
  g_object_set_data_full(G_OBJECT(page), kPageStateKey, owned.release(),
                         [](gpointer p) { std::unique_ptr<PageState> gone(static_cast<PageState*>(p)); });
  return state;
}

std::string owned_text(char* text) {
  auto owned = base::GCharPtr::adopt(text);
  return owned ? owned.get() : "";
}

// A property of our own world's view of the frame's window or document; page scripts cannot reach it.
std::string own_world_text(WebKitFrame* frame, const char* object, const char* property) {
  auto context = base::GRefPtr<JSCContext>::adopt(webkit_frame_get_js_context_for_script_world(frame, g_own_world));
  auto global = Value::adopt(jsc_context_get_global_object(context.get()));
  auto holder = object ? Value::adopt(jsc_value_object_get_property(global.get(), object)) : global;
  auto value = Value::adopt(jsc_value_object_get_property(holder.get(), property));
  return jsc_value_is_string(value.get()) ? owned_text(jsc_value_to_string(value.get())) : std::string();
}

// The text of a JavaScript exception, then clears it.
std::string take_exception(JSCContext* context) {
  JSCException* exception = jsc_context_get_exception(context);
  std::string text = exception ? owned_text(jsc_exception_to_string(exception)) : std::string("not a JSON value");
  jsc_context_clear_exception(context);
  return text;
}

// One call waiting for its answer: the page API's settle(ok, value) of it.
struct PendingCall {
  Value settle;
};

void settle_call(JSCValue* settle, bool ok, JSCValue* value) {
  Value::adopt(jsc_value_function_call(settle, G_TYPE_BOOLEAN, ok, JSC_TYPE_VALUE, value, G_TYPE_NONE));
}

void settle_with_text(JSCValue* settle, bool ok, const char* text) {
  auto value = Value::adopt(jsc_value_new_string(jsc_value_get_context(settle), text));
  settle_call(settle, ok, value.get());
}

void on_answer(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
  JSCValue* settle = call->settle.get();
  base::GErrorPtr error;
  auto answer = base::GRefPtr<WebKitUserMessage>::adopt(
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, error.out()));
  if (!answer) {
    std::string text = std::string("invoke: the call was not answered: ") + base::message_of(error);
    settle_with_text(settle, false, text.c_str());
    return;
  }
  GVariant* parameters = webkit_user_message_get_parameters(answer.get());
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(fw::wire::kAnswerType))) {
    settle_with_text(settle, false, "invoke: the answer is malformed");
    return;
  }
  gboolean ok = FALSE;
  const char* text = nullptr;
  g_variant_get(parameters, "(b&s)", &ok, &text);
  JSCContext* context = jsc_value_get_context(settle);
  if (!ok) {
    settle_with_text(settle, false, text);
  } else if (std::strcmp(text, "null") == 0) {
    // The answer of most commands, without a JSON parse.
    settle_call(settle, true, Value::adopt(jsc_value_new_null(context)).get());
  } else if (auto value = Value::adopt(jsc_value_new_from_json(context, text))) {
    settle_call(settle, true, value.get());
  } else {
    jsc_context_clear_exception(context);
    settle_with_text(settle, false, "invoke: the answer is not valid JSON");
  }
}

// The call's body: a raw byte body for an ArrayBuffer or a typed array, else the JSON text of the
// arguments ("{}" when absent). Nothing, with why set, when they cannot be sent.
struct Body {
  bool bytes = false;
  std::string_view data;
  base::GCharPtr json;  // holds data when it is JSON text made here
};

std::optional<Body> call_body(JSCContext* context, JSCValue* args, std::string& why) {
  Body body;
  if (!args || jsc_value_is_undefined(args)) {
    body.data = "{}";
    return body;
  }
  if (jsc_value_is_array_buffer(args) || jsc_value_is_typed_array(args)) {
    const bool buffer = jsc_value_is_array_buffer(args);
    gsize size = buffer ? jsc_value_array_buffer_get_size(args) : jsc_value_typed_array_get_size(args);
    gpointer data = buffer ? jsc_value_array_buffer_get_data(args, nullptr) : jsc_value_typed_array_get_data(args, nullptr);
    body.bytes = true;
    body.data = data ? std::string_view(static_cast<const char*>(data), size) : std::string_view();
    return body;
  }
  Body json{false, {}, base::GCharPtr::adopt(jsc_value_to_json(args, 0))};
  if (!json.json) {
    why = take_exception(context);
    return std::nullopt;
  }
  json.data = json.json.get();
  return json;
}

// send(cmd, args, settle): starts one call. Gives nothing (null) when the call went out (settle gets
// the answer later), or the rejection text when it could not be sent.
char* send_call(GPtrArray* arguments, gpointer page_id_data) {
  JSCContext* context = jsc_context_get_current();
  auto refuse = [](const std::string& text) { return g_strdup(text.c_str()); };
  auto* page = webkit_web_extension_get_page(g_extension, GPOINTER_TO_SIZE(page_id_data));
  PageState* state = page ? state_of(page) : nullptr;
  if (!state || !state->top_frame || arguments->len < 3) return refuse("invoke: the page is gone");
  auto* cmd_value = static_cast<JSCValue*>(arguments->pdata[0]);
  auto* args = static_cast<JSCValue*>(arguments->pdata[1]);
  auto* settle = static_cast<JSCValue*>(arguments->pdata[2]);
  if (!jsc_value_is_string(cmd_value) || !jsc_value_is_function(settle)) return refuse("invoke: malformed call");
  // As bytes: a C string would end the name at a NUL character and call another command.
  std::unique_ptr<GBytes, decltype(&g_bytes_unref)> cmd_bytes(jsc_value_to_string_as_bytes(cmd_value), &g_bytes_unref);
  gsize cmd_size = 0;
  const void* cmd_data = cmd_bytes ? g_bytes_get_data(cmd_bytes.get(), &cmd_size) : nullptr;
  std::string cmd(cmd_data ? static_cast<const char*>(cmd_data) : "", cmd_data ? cmd_size : 0);
  if (!g_utf8_validate(cmd.data(), static_cast<gssize>(cmd.size()), nullptr))
    return refuse("invoke: the command name is not valid text");
  std::string why;
  auto body = call_body(context, args, why);
  if (!body) return refuse("invoke: the arguments of " + cmd + " cannot be sent: " + why);

  if (!state->document_known) {
    // The document's own origin ("null" when opaque), as our world sees it, and its address.
    state->origin = own_world_text(state->top_frame.get(), nullptr, "origin");
    state->address = own_world_text(state->top_frame.get(), "document", "URL");
    state->document_known = true;
  }
  std::string head = fw::wire::call_head(g_settings.key, state->origin, state->address, body->bytes, cmd);
  const size_t size = head.size() + body->data.size();
  auto* bytes = static_cast<char*>(g_malloc(size ? size : 1));
  std::memcpy(bytes, head.data(), head.size());
  if (!body->data.empty()) std::memcpy(bytes + head.size(), body->data.data(), body->data.size());
  GVariant* parameters =
      g_variant_new_from_data(G_VARIANT_TYPE(fw::wire::kCallType), bytes, size, TRUE, &g_free, bytes);
  WebKitUserMessage* message = webkit_user_message_new(fw::wire::kCallMessage, parameters);
  auto call = std::make_unique<PendingCall>(PendingCall{Value::retain(settle)});
  webkit_web_page_send_message_to_view(page, message, nullptr, &on_answer, call.release());
  return nullptr;
}

void on_window_object_cleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  PageState* state = state_of(page);
  state->document_known = false;  // a new document, possibly in the same window object
  if (state->top_frame.get() != frame) state->top_frame = base::GRefPtr<WebKitFrame>::retain(frame);
  if (!g_settings.define_global) return;
  auto context = base::GRefPtr<JSCContext>::adopt(webkit_frame_get_js_context(frame));
  std::string_view source = fw::page_script_page_api();
  auto make_api = Value::adopt(jsc_context_evaluate_with_source_uri(
      context.get(), source.data(), static_cast<gssize>(source.size()), "fw-page-api.js", 1));
  auto send = Value::adopt(jsc_value_new_function_variadic(context.get(), nullptr, G_CALLBACK(&send_call),
                                                           GSIZE_TO_POINTER(webkit_web_page_get_id(page)), nullptr,
                                                           G_TYPE_STRING));
  Value deliver;
  if (make_api && jsc_value_is_function(make_api.get()))
    deliver = Value::adopt(jsc_value_function_call(make_api.get(), JSC_TYPE_VALUE, send.get(), G_TYPE_STRING,
                                                   g_settings.global_name.c_str(), G_TYPE_NONE));
  if (JSCException* e = jsc_context_get_exception(context.get())) {
    g_warning("page API: %s", owned_text(jsc_exception_to_string(e)).c_str());
    jsc_context_clear_exception(context.get());
  }
  // A window that kept its API (null here) keeps its delivery too.
  if (deliver && jsc_value_is_function(deliver.get())) state->deliver = std::move(deliver);
}

// Events from the UI process for the page API of the top frame.
gboolean on_page_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (std::strcmp(webkit_user_message_get_name(message), fw::wire::kEventMessage) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  PageState* state = state_of(page);
  if (!state->deliver || !parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(fw::wire::kEventType)))
    return TRUE;
  const char* text = nullptr;
  g_variant_get(parameters, "(&s)", &text);
  JSCContext* context = jsc_value_get_context(state->deliver.get());
  auto event = Value::adopt(jsc_value_new_from_json(context, text));
  if (event && jsc_value_is_object(event.get()))
    Value::adopt(jsc_value_function_call(state->deliver.get(), JSC_TYPE_VALUE, event.get(), G_TYPE_NONE));
  jsc_context_clear_exception(context);
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  state_of(page);
  g_signal_connect(page, "user-message-received", G_CALLBACK(&on_page_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                                const GVariant* data) {
  auto* init = const_cast<GVariant*>(data);
  if (!init || !g_variant_is_of_type(init, G_VARIANT_TYPE(fw::wire::kInitType))) {
    g_warning("page bridge: no initialisation data; the page API stays off");
    return;
  }
  const char *key = nullptr, *global_name = nullptr;
  gboolean define_global = FALSE;
  g_variant_get(init, "(&s&sb)", &key, &global_name, &define_global);
  g_settings = Settings{key, global_name, define_global != FALSE};
  g_extension = extension;
  g_own_world = webkit_script_world_new_with_name("fw-page-bridge");
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(&on_window_object_cleared),
                   nullptr);
  g_signal_connect(extension, "page-created", G_CALLBACK(&on_page_created), nullptr);
}
