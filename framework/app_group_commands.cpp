// The app group's bundle type and its application event listeners.
#include "framework/args.h"
#include "framework/core_command_table.h"
#include "framework/core_state.h"

namespace fw {

namespace {

// The AppImage runtime names the image it runs from; a plain build is no bundle.
CommandResult bundle_type(AppState&, const WindowRef&, const Invoke&) {
  const char* appimage = g_getenv("APPIMAGE");
  return ok(appimage && *appimage ? Json("appimage") : Json(nullptr));
}

CommandResult register_listener(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto event = TRY(take_text(call, "event"));
  auto id = TRY(core_state(app).events.subscribe(caller, event));
  return ok(id);
}

CommandResult remove_listener(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto event = TRY(take_text(call, "event"));
  auto id = TRY(take_u64(call, "id"));
  TRY(core_state(app).events.unsubscribe(caller->view_id, event, id));
  return ok(nullptr);
}

}  // namespace

void add_app_event_commands(CoreTable& t) {
  t.insert({{"plugin:app|bundle_type", &bundle_type},
            {"plugin:app|register_listener", &register_listener},
            {"plugin:app|remove_listener", &remove_listener}});
}

}  // namespace fw
