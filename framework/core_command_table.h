// The table the framework's core groups are served from, and what their command functions share.
// Every core command runs on the main thread.
#pragma once

#include "framework/app_state.h"

#include <string_view>
#include <unordered_map>

namespace fw {

using WindowRef = std::shared_ptr<WindowState>;
using CoreCommand = CommandResult (*)(AppState& app, const WindowRef& caller, const Invoke& call);
using CoreTable = std::unordered_map<std::string_view, CoreCommand>;

inline CommandResult ok(Json v) { return CommandResult(std::move(v)); }

// Each group file adds its commands.
void add_window_commands(CoreTable& table);
void add_monitor_commands(CoreTable& table);
void add_webview_commands(CoreTable& table);
void add_app_event_commands(CoreTable& table);
void add_image_commands(CoreTable& table);
void add_menu_commands(CoreTable& table);
void add_resource_commands(CoreTable& table);
void add_tray_commands(CoreTable& table);

}  // namespace fw
