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
  auto event = take_text(call, "event");
  if (!event) return fail(err(event.error()));
  auto id = core_state(app).events.subscribe(caller, *event);
  if (!id) return fail(err(id.error()));
  return ok(*id);
}

CommandResult remove_listener(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto event = take_text(call, "event");
  if (!event) return fail(err(event.error()));
  auto id = take_u64(call, "id");
  if (!id) return fail(err(id.error()));
  auto done = core_state(app).events.unsubscribe(caller->view_id, *event, *id);
  if (!done) return fail(err(done.error()));
  return ok(nullptr);
}

}  // namespace

void add_app_event_commands(CoreTable& t) {
  t.insert({{"plugin:app|bundle_type", &bundle_type},
            {"plugin:app|register_listener", &register_listener},
            {"plugin:app|remove_listener", &remove_listener}});
}

}  // namespace fw
