// The framework's core command groups: every command of each group and the members of the
// group's default set (what a page may use without a permission of its own).
#include "config/permission_manifests.h"

namespace config {
namespace {

using Names = std::vector<std::string>;

// Joins the default-set members and the rest into the group's full command list.
CoreGroup group(std::string name, Names defaults, const Names& others) {
  Names commands = defaults;
  commands.insert(commands.end(), others.begin(), others.end());
  return CoreGroup{std::move(name), std::move(commands), std::move(defaults)};
}

std::vector<CoreGroup> make_core_groups() {
  std::vector<CoreGroup> groups;
  groups.push_back(group("app",
                         {"name", "version", "identifier", "bundle_type", "framework_version",
                          "supports_multiple_windows", "register_listener", "remove_listener"},
                         {"show", "hide", "exit", "restart", "set_theme", "set_app_icon",
                          "default_window_icon"}));
  groups.push_back(group("event", {"listen", "unlisten", "emit", "emit_to"}, {}));
  groups.push_back(group("image", {"create", "from_bytes", "from_path", "rgba", "size"}, {}));
  groups.push_back(group("menu",
                         {"create_menu",       "create_item",      "create_submenu",
                          "create_separator",  "append_item",      "prepend_item",
                          "insert_item",       "remove_item",      "remove_item_at",
                          "list_items",        "find_item",        "popup_menu",
                          "set_app_menu",      "set_window_menu",  "item_text",
                          "set_item_text",     "item_enabled",     "set_item_enabled",
                          "item_checked",      "set_item_checked", "set_item_accelerator",
                          "set_item_icon"},
                         {}));
  groups.push_back(group("path",
                         {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname",
                          "basename", "is_absolute"},
                         {}));
  groups.push_back(group("resources", {"close"}, {}));
  groups.push_back(group("tray",
                         {"create", "find", "remove", "set_icon", "set_menu", "set_tooltip",
                          "set_title", "set_visible", "set_icon_symbolic", "set_menu_on_left_click",
                          "set_icon_cache_dir", "set_attention"},
                         {}));
  groups.push_back(group("webview",
                         {"list_webviews", "webview_position", "webview_size",
                          "internal_devtools_toggle"},
                         {"create_webview", "create_webview_window", "close_webview",
                          "set_webview_position", "set_webview_size", "set_webview_focus",
                          "set_webview_zoom", "set_webview_background_color", "reparent_webview",
                          "show_webview", "hide_webview", "navigate_webview", "reload_webview",
                          "clear_webview_data"}));
  groups.push_back(group("window",
                         // read-only queries, and the internal maximise toggle of the title bar
                         {"list_windows",      "scale_factor",      "inner_position",
                          "outer_position",    "inner_size",        "outer_size",
                          "is_fullscreen",     "is_minimized",      "is_maximized",
                          "is_focused",        "is_decorated",      "is_resizable",
                          "is_maximizable",    "is_minimizable",    "is_closable",
                          "is_visible",        "is_enabled",        "is_always_on_top",
                          "title",             "theme",             "current_monitor",
                          "primary_monitor",   "available_monitors", "monitor_from_point",
                          "cursor_position",   "native_window_id",  "native_display_id",
                          "internal_maximize_toggle"},
                         // everything that creates or changes a window
                         {"create_window",        "close",                  "destroy",
                          "show",                 "hide",                   "minimize",
                          "unminimize",           "maximize",               "unmaximize",
                          "toggle_maximize",      "center",                 "request_attention",
                          "set_title",            "set_resizable",          "set_maximizable",
                          "set_minimizable",      "set_closable",           "set_decorated",
                          "set_shadow",           "set_always_on_top",      "set_always_on_bottom",
                          "set_on_all_workspaces", "set_content_protected", "set_size",
                          "set_min_size",         "set_max_size",           "set_position",
                          "set_fullscreen",       "set_focus",              "set_focusable",
                          "set_enabled",          "set_icon",               "set_skip_taskbar",
                          "set_cursor_grab",      "set_cursor_visible",     "set_cursor_icon",
                          "set_cursor_position",  "set_ignore_cursor_events", "start_move_drag",
                          "start_resize_drag",    "set_progress",           "set_badge_count",
                          "set_badge_label",      "set_theme",              "set_background_color",
                          "set_opacity",          "set_type_hint",          "set_modal",
                          "set_transient_for",    "set_title_bar_visible"}));
  return groups;
}

}  // namespace

const std::vector<CoreGroup>& core_groups() {
  static const std::vector<CoreGroup> groups = make_core_groups();
  return groups;
}

}  // namespace config
