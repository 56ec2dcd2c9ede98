/*
 * Answers calls whose key names a framework command by looking the key up in one table of plain
 * functions, built on first use and constant afterwards. The event, app and path functions are
 * defined here, while the other groups add theirs as the table is built. A function first takes
 * its arguments out of the call's payload, and TRY returns the first rejection to the page before
 * anything has been changed. State that outlives a call sits in AppState, which is why
 * serve_core_command insists on the main thread.
 */
#include "framework/core_commands.h"

#include "framework/args.h"
#include "framework/core_command_table.h"
#include "framework/main_thread.h"
#include "framework/path_helpers.h"

namespace fw {

namespace {

// Passes take_text's rejection on as it is and adds one rule of its own: an empty name is refused,
// so listen, unlisten, emit and emit_to agree on what a name is.
Result<std::string> take_event_name(const Invoke& call) {
  auto name = take_text(call, "event");
  if (!name) return name;
  if (name->empty()) return err("invalid args `event` for command `" + call.cmd + "`: the event name is empty");
  return name;
}

// Cannot fail: a raw byte body, a payload that is no object and an absent key all give null. A
// caller that must tell an absent key from an explicit null cannot do it through this function;
// emitting {"event": "saved"} sends the payload null.
Json value_of(const Invoke& call, std::string_view key) {
  const auto* payload = std::get_if<Json>(&call.payload);
  if (!payload || !payload->is_object()) return nullptr;
  auto it = payload->find(key);
  return it == payload->end() ? Json(nullptr) : *it;
}

// All or nothing: one item that is not a string rejects the whole list, while an empty array is
// accepted and gives an empty vector.
Result<std::vector<std::string>> take_texts(const Invoke& call, std::string_view key) {
  if (std::holds_alternative<std::string>(call.payload)) {
    auto bytes = take_text(call, key);  // gives the bytes-payload rejection
    // Reads error() without a test, so it depends on take_text failing for every byte body.
    return err(bytes.error());
  }
  Json v = value_of(call, key);
  std::string prefix = "invalid args `" + std::string(key) + "` for command `" + call.cmd + "`: ";
  // An explicit null counts as missing, because value_of gives the same result for both.
  if (v.is_null()) return err(prefix + "command " + call.cmd + " missing required key " + std::string(key));
  if (!v.is_array()) return err(prefix + "invalid type: expected a sequence of strings");
  std::vector<std::string> out;
  for (const auto& item : v) {
    if (!item.is_string()) return err(prefix + "invalid type: expected a sequence of strings");
    out.push_back(item.get<std::string>());
  }
  return out;
}

// ---- event --------------------------------------------------------------------------------------

CommandResult event_listen(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto event = TRY(take_event_name(call));
  auto handler = TRY(take_u64(call, "handler"));
  // The view id comes from the caller and not from the arguments, so a page cannot register a
  // listener in another view's name. event_unlisten takes it the same way and needs the same event
  // and handler.
  app.listeners.listen(caller->view_id, event, handler);
  return ok(handler);
}

CommandResult event_unlisten(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto event = TRY(take_event_name(call));
  auto handler = TRY(take_u64(call, "handler"));
  app.listeners.unlisten(caller->view_id, event, handler);
  return ok(nullptr);
}

CommandResult event_emit(AppState& app, const WindowRef&, const Invoke& call) {
  auto event = TRY(take_event_name(call));
  // The null stands where event_emit_to passes a label: this emit names no target.
  emit_on_main(app, event, value_of(call, "payload"), nullptr);
  return ok(nullptr);
}

CommandResult event_emit_to(AppState& app, const WindowRef&, const Invoke& call) {
  auto event = TRY(take_event_name(call));
  // "main" and {"label": "main"} choose the same target. Other members of the object are ignored,
  // and an absent target is refused rather than treated as an emit without one.
  Json target = value_of(call, "target");
  std::string label;
  if (target.is_string())
    label = target.get<std::string>();
  else if (target.is_object() && target.contains("label") && target["label"].is_string())
    label = target["label"].get<std::string>();
  else
    return err("invalid args `target` for command `" + call.cmd +
                                  "`: expected a label or an object with a label");
  emit_on_main(app, event, value_of(call, "payload"), &label);
  return ok(nullptr);
}

// ---- app ----------------------------------------------------------------------------------------

CommandResult app_name(AppState& app, const WindowRef&, const Invoke&) { return ok(app.identity.name); }
CommandResult app_version(AppState& app, const WindowRef&, const Invoke&) { return ok(app.identity.version); }
CommandResult app_identifier(AppState& app, const WindowRef&, const Invoke&) {
  return ok(app.identity.identifier);
}
CommandResult app_framework_version(AppState&, const WindowRef&, const Invoke&) { return ok(kFrameworkVersion); }
CommandResult app_multiple_windows(AppState&, const WindowRef&, const Invoke&) { return ok(true); }

// ---- path ---------------------------------------------------------------------------------------

template <class F>
CommandResult on_path(const Invoke& call, F f) {
  // A bad path is rejected before f runs, so f sees text only. Its result must convert to Json, as
  // the strings and the bool of the callers do.
  auto path = TRY(take_text(call, "path"));
  return ok(f(path));
}

CommandResult path_resolve_directory(AppState& app, const WindowRef&, const Invoke& call) {
  auto name = TRY(take_text(call, "directory"));
  auto extra = TRY(take_opt_text(call, "path"));
  auto dir = paths::directory(name, app.identity.identifier);
  // An unknown name and a directory this system cannot supply both end here, hence the wording.
  if (!dir) return err("unknown or unavailable directory " + name);
  // An absent and an empty "path" both mean the directory itself.
  if (extra && !extra->empty()) return ok(paths::resolve({*extra}, *dir));
  return ok(*dir);
}
CommandResult path_resolve(AppState&, const WindowRef&, const Invoke& call) {
  auto parts = TRY(take_texts(call, "paths"));
  // Read afresh on each call, so relative parts follow the process's current directory. GLib hands
  // over a newly allocated string, which the pointer frees.
  auto cwd = base::GCharPtr::adopt(g_get_current_dir());
  return ok(paths::resolve(parts, cwd.get()));
}
CommandResult path_join(AppState&, const WindowRef&, const Invoke& call) {
  auto parts = TRY(take_texts(call, "paths"));
  return ok(paths::join(parts));
}
CommandResult path_normalize(AppState&, const WindowRef&, const Invoke& call) {
  return on_path(call, [](const std::string& p) { return paths::normalize(p); });
}
CommandResult path_dirname(AppState&, const WindowRef&, const Invoke& call) {
  return on_path(call, [](const std::string& p) { return paths::dirname(p); });
}
CommandResult path_extname(AppState&, const WindowRef&, const Invoke& call) {
  return on_path(call, [](const std::string& p) { return paths::extname(p); });
}
CommandResult path_is_absolute(AppState&, const WindowRef&, const Invoke& call) {
  return on_path(call, [](const std::string& p) { return paths::is_absolute(p); });
}
CommandResult path_basename(AppState&, const WindowRef&, const Invoke& call) {
  // Taken before the path, so a bad ext is the rejection reported when both are wrong. An absent
  // ext becomes "".
  auto ext = TRY(take_opt_text(call, "ext"));
  std::string strip = ext.value_or("");
  return on_path(call, [&](const std::string& p) { return paths::basename(p, strip); });
}

const CoreTable& table() {
  // A function-local static is initialised once, at the first lookup. Its keys are string views,
  // so a group must add keys whose text lives as long as the process, such as literals.
  static const CoreTable t = [] {
    CoreTable t = {
      {"plugin:event|listen", &event_listen},
      {"plugin:event|unlisten", &event_unlisten},
      {"plugin:event|emit", &event_emit},
      {"plugin:event|emit_to", &event_emit_to},
      {"plugin:app|name", &app_name},
      {"plugin:app|version", &app_version},
      {"plugin:app|identifier", &app_identifier},
      {"plugin:app|framework_version", &app_framework_version},
      {"plugin:app|supports_multiple_windows", &app_multiple_windows},
      {"plugin:path|resolve_directory", &path_resolve_directory},
      {"plugin:path|resolve", &path_resolve},
      {"plugin:path|normalize", &path_normalize},
      {"plugin:path|join", &path_join},
      {"plugin:path|dirname", &path_dirname},
      {"plugin:path|extname", &path_extname},
      {"plugin:path|basename", &path_basename},
      {"plugin:path|is_absolute", &path_is_absolute},
    };
    add_window_commands(t);
    add_monitor_commands(t);
    add_webview_commands(t);
    add_app_event_commands(t);
    add_image_commands(t);
    add_menu_commands(t);
    add_resource_commands(t);
    add_tray_commands(t);
    return t;
  }();
  return t;
}

}  // namespace

// Only reads the constant table and touches no AppState, so it has no main-thread check.
bool serves_core_command(std::string_view key) { return table().count(key) > 0; }

std::optional<CommandResult> serve_core_command(const std::shared_ptr<AppState>& app, const WindowRef& caller,
                                                const Invoke& call) {
  FW_ASSERT_MAIN_THREAD();
  auto it = table().find(call.cmd);
  // No value means that the key is not served, which differs from a served command that failed:
  // that one returns a CommandResult holding its error.
  if (it == table().end()) return std::nullopt;
  return it->second(*app, caller, call);
}

}  // namespace fw
