// The resources group, and the lifetime of everything the core groups keep for a page.
#include "framework/args.h"
#include "framework/core_command_table.h"
#include "framework/core_state.h"

namespace fw {

// The first caller makes the state; the two hooks below test app.core instead, so a page that goes
// away does not create it.
CoreState& core_state(AppState& app) {
  if (!app.core) app.core = std::make_shared<CoreState>();
  return *app.core;
}

// The entries release_owner gives back are discarded here, which drops the table's references to
// the objects.
void page_document_gone(AppState& app, uint64_t view_id) {
  if (!app.core) return;
  app.core->events.forget_view(view_id);
  app.core->menus.forget_owner(app, view_id);
  app.core->resources.release_owner(view_id);
}

void window_built(AppState& app, const std::shared_ptr<WindowState>& window) {
  if (app.core) app.core->menus.window_built(app, window);
}

namespace {

CommandResult close(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto rid = TRY(take_u64(call, "rid"));
  // Ownership is judged by the calling view's id, and closing the same rid twice is an error.
  TRY(core_state(app).resources.close(rid, caller->view_id));
  return ok(nullptr);
}

}  // namespace

void add_resource_commands(CoreTable& t) { t.emplace("plugin:resources|close", &close); }

}  // namespace fw
