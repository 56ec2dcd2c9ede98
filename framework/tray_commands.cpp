// The tray group: this framework registers no tray, so each command answers why.
#include "framework/core_command_table.h"

namespace fw {

namespace {

CommandResult no_tray(AppState&, const WindowRef&, const Invoke& call) {
  return err(call.cmd + ": this application has no tray icons");
}

}  // namespace

void add_tray_commands(CoreTable& t) {
  for (const char* cmd : {"plugin:tray|create", "plugin:tray|find", "plugin:tray|remove", "plugin:tray|set_icon",
                          "plugin:tray|set_menu", "plugin:tray|set_tooltip", "plugin:tray|set_title",
                          "plugin:tray|set_visible", "plugin:tray|set_icon_symbolic",
                          "plugin:tray|set_menu_on_left_click", "plugin:tray|set_icon_cache_dir",
                          "plugin:tray|set_attention"})
    t.emplace(cmd, &no_tray);
}

}  // namespace fw
