// What the core groups keep for the pages: their handles, their menus on screen and their
// application event subscriptions. Per process; main thread only.
#pragma once

#include "framework/app_events.h"
#include "framework/menu_view.h"
#include "framework/resource_table.h"

namespace fw {

struct CoreState {
  ResourceTable resources;
  MenuView menus;
  AppEvents events;
};

CoreState& core_state(AppState& app);

// Hooks for the window code: a page's document went away (a new one committed, or the web view is
// gone), and a window was built.
void page_document_gone(AppState& app, uint64_t view_id);
void window_built(AppState& app, const std::shared_ptr<WindowState>& window);

}  // namespace fw
