// The menu group: menus, submenus, items and separators made, filled and edited by a page, shown as
// a window's or the application's menu bar or as a popup.
#include "framework/args.h"
#include "framework/core_command_table.h"
#include "framework/core_state.h"
#include "framework/image_store.h"

#include <cmath>

namespace fw {

namespace {

using K = ResourceKind;
constexpr std::initializer_list<K> kContainers{K::Menu, K::Submenu};
constexpr std::initializer_list<K> kPlaceable{K::Submenu, K::Item, K::CheckItem, K::Separator};
constexpr std::initializer_list<K> kLabelled{K::Submenu, K::Item, K::CheckItem};
constexpr std::initializer_list<K> kChoosable{K::Item, K::CheckItem};

Result<MenuRef> node_argument(AppState& app, const WindowRef& caller, const Invoke& call, std::string_view key,
                              std::initializer_list<K> kinds, std::string_view wanted) {
  auto rid = take_u64(call, key);
  if (!rid) return err(rid.error());
  return core_state(app).resources.get<MenuNode>(*rid, caller->view_id, kinds, wanted);
}

Result<size_t> position_argument(const Invoke& call) {
  auto position = take_u64(call, "position");
  if (!position) return err(position.error());
  return static_cast<size_t>(std::min<uint64_t>(*position, SIZE_MAX));
}

// An item's or submenu's text.
Result<std::string> text_argument(const Invoke& call) {
  auto text = take_text(call, "text");
  if (!text || text->size() <= kMaxMenuTextBytes) return text;
  return err("invalid args `text` for command `" + call.cmd + "`: a menu text is at most " +
             std::to_string(kMaxMenuTextBytes) + " bytes, not " + std::to_string(text->size()));
}

MenuRef make_node(AppState& app, const WindowRef& caller, K kind) {
  auto node = std::make_shared<MenuNode>();
  node->kind = kind;
  node->rid = core_state(app).resources.add(caller->view_id, kind, node);
  node->id = std::to_string(node->rid);
  return node;
}

// The options that items and submenus share: id, enabled and the initial items of a container.
struct Options {
  std::optional<std::string> id;
  bool enabled = true;
  std::vector<MenuRef> items;
};

Result<Options> take_options(AppState& app, const WindowRef& caller, const Invoke& call, bool with_items) {
  Options o;
  auto id = take_opt_text(call, "id");
  if (!id) return err(id.error());
  if (*id && (*id)->size() > kMaxMenuTextBytes)
    return err("invalid args `id` for command `" + call.cmd + "`: a menu id is at most " +
               std::to_string(kMaxMenuTextBytes) + " bytes, not " + std::to_string((*id)->size()));
  o.id = *id;
  auto enabled = take_opt_bool(call, "enabled");
  if (!enabled) return err(enabled.error());
  o.enabled = enabled->value_or(true);
  if (!with_items) return o;
  const auto* payload = std::get_if<Json>(&call.payload);
  if (!payload || !payload->is_object() || !payload->contains("items") || (*payload)["items"].is_null()) return o;
  const Json& items = (*payload)["items"];
  if (!items.is_array()) return err("invalid args `items` for command `" + call.cmd + "`: expected a sequence of rids");
  for (const auto& item : items) {
    if (!item.is_number_unsigned())
      return err("invalid args `items` for command `" + call.cmd + "`: expected a sequence of rids");
    auto node = core_state(app).resources.get<MenuNode>(item.get<uint64_t>(), caller->view_id, kPlaceable,
                                                        "a menu item, submenu or separator");
    if (!node) return err(node.error());
    o.items.push_back(*node);
  }
  return o;
}

// A new container with its first items; nothing is kept when one of them does not fit.
CommandResult make_container(AppState& app, const WindowRef& caller, const Invoke& call, K kind) {
  if (!caller->window) return fail_text("window not found");  // nothing would release it
  std::optional<std::string> text;
  if (kind == K::Submenu) {
    auto t = text_argument(call);
    if (!t) return fail(err(t.error()));
    text = *t;
  }
  auto options = take_options(app, caller, call, true);
  if (!options) return fail(err(options.error()));
  if (auto room = core_state(app).resources.room(); !room) return fail(err(room.error()));
  MenuRef node = make_node(app, caller, kind);
  node->text = text.value_or("");
  node->enabled = options->enabled;
  if (options->id) node->id = *options->id;
  for (const auto& item : options->items) {
    auto added = insert_into(node, node->children.size(), item);
    if (!added) {
      while (!node->children.empty()) (void)remove_at(node, node->children.size() - 1);
      (void)core_state(app).resources.close(node->rid, caller->view_id);
      return fail(err(added.error()));
    }
  }
  return ok(node->rid);
}

CommandResult create_menu(AppState& app, const WindowRef& caller, const Invoke& call) {
  return make_container(app, caller, call, K::Menu);
}
CommandResult create_submenu(AppState& app, const WindowRef& caller, const Invoke& call) {
  return make_container(app, caller, call, K::Submenu);
}

CommandResult create_item(AppState& app, const WindowRef& caller, const Invoke& call) {
  if (!caller->window) return fail_text("window not found");
  auto text = text_argument(call);
  if (!text) return fail(err(text.error()));
  auto options = take_options(app, caller, call, false);
  if (!options) return fail(err(options.error()));
  auto checked = take_opt_bool(call, "checked");
  if (!checked) return fail(err(checked.error()));
  auto accelerator_text = take_opt_text(call, "accelerator");
  if (!accelerator_text) return fail(err(accelerator_text.error()));
  std::optional<Accelerator> accelerator;
  if (*accelerator_text) {
    auto parsed = parse_accelerator(**accelerator_text);
    if (!parsed) return fail(err(parsed.error()));
    accelerator = *parsed;
  }
  auto icon_rid = take_opt_u64(call, "icon");
  if (!icon_rid) return fail(err(icon_rid.error()));
  std::shared_ptr<const Image> icon;
  if (*icon_rid) {
    if (*checked) return fail_text("a check menu item has no icon");
    auto image = core_state(app).resources.get<Image>(**icon_rid, caller->view_id, {K::Image}, "an image");
    if (!image) return fail(err(image.error()));
    icon = *image;
  }
  if (auto room = core_state(app).resources.room(); !room) return fail(err(room.error()));
  MenuRef node = make_node(app, caller, *checked ? K::CheckItem : K::Item);
  node->text = *text;
  node->enabled = options->enabled;
  if (options->id) node->id = *options->id;
  node->checked = checked->value_or(false);
  node->accelerator = accelerator;
  node->icon = icon;
  return ok(node->rid);
}

CommandResult create_separator(AppState& app, const WindowRef& caller, const Invoke&) {
  if (!caller->window) return fail_text("window not found");
  if (auto room = core_state(app).resources.room(); !room) return fail(err(room.error()));
  return ok(make_node(app, caller, K::Separator)->rid);
}

template <class Where>
CommandResult put_item(AppState& app, const WindowRef& caller, const Invoke& call, Where where) {
  auto container = node_argument(app, caller, call, "rid", kContainers, "a menu or submenu");
  if (!container) return fail(err(container.error()));
  auto item = node_argument(app, caller, call, "item", kPlaceable, "a menu item, submenu or separator");
  if (!item) return fail(err(item.error()));
  auto position = where(**container);
  if (!position) return fail(err(position.error()));
  auto done = insert_into(*container, *position, *item);
  if (!done) return fail(err(done.error()));
  core_state(app).menus.changed(app);
  return ok(nullptr);
}

CommandResult append_item(AppState& app, const WindowRef& caller, const Invoke& call) {
  return put_item(app, caller, call, [](const MenuNode& m) -> Result<size_t> { return m.children.size(); });
}
CommandResult prepend_item(AppState& app, const WindowRef& caller, const Invoke& call) {
  return put_item(app, caller, call, [](const MenuNode&) -> Result<size_t> { return size_t{0}; });
}
CommandResult insert_item(AppState& app, const WindowRef& caller, const Invoke& call) {
  return put_item(app, caller, call, [&](const MenuNode&) { return position_argument(call); });
}

CommandResult remove_item(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto container = node_argument(app, caller, call, "rid", kContainers, "a menu or submenu");
  if (!container) return fail(err(container.error()));
  auto item = node_argument(app, caller, call, "item", kPlaceable, "a menu item, submenu or separator");
  if (!item) return fail(err(item.error()));
  auto done = remove_from(*container, *item);
  if (!done) return fail(err(done.error()));
  core_state(app).menus.changed(app);
  return ok(nullptr);
}

CommandResult remove_item_at(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto container = node_argument(app, caller, call, "rid", kContainers, "a menu or submenu");
  if (!container) return fail(err(container.error()));
  auto position = position_argument(call);
  if (!position) return fail(err(position.error()));
  auto removed = remove_at(*container, *position);
  if (!removed) return fail(err(removed.error()));
  core_state(app).menus.changed(app);
  return ok(describe(**removed));
}

CommandResult list_items(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto container = node_argument(app, caller, call, "rid", kContainers, "a menu or submenu");
  if (!container) return fail(err(container.error()));
  Json items = Json::array();
  for (const auto& c : (*container)->children) items.push_back(describe(*c));
  return ok(std::move(items));
}

CommandResult find_item(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto container = node_argument(app, caller, call, "rid", kContainers, "a menu or submenu");
  if (!container) return fail(err(container.error()));
  auto id = take_text(call, "id");
  if (!id) return fail(err(id.error()));
  MenuRef found = find_by_id(*container, *id);
  return ok(found ? describe(*found) : Json(nullptr));
}

CommandResult popup_menu(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto menu = node_argument(app, caller, call, "rid", kContainers, "a menu or submenu");
  if (!menu) return fail(err(menu.error()));
  std::optional<Point> at;
  const auto* payload = std::get_if<Json>(&call.payload);
  if (payload && payload->is_object() && payload->contains("at") && !(*payload)["at"].is_null()) {
    const Json& a = (*payload)["at"];
    auto coordinate = [&](const char* k) -> std::optional<int> {
      if (!a.is_object() || !a.contains(k) || !a[k].is_number()) return std::nullopt;
      double d = a[k].get<double>();
      if (!std::isfinite(d) || d < 0 || d > 1e6) return std::nullopt;
      return static_cast<int>(d);
    };
    auto x = coordinate("x"), y = coordinate("y");
    if (!x || !y)
      return fail_text("invalid args `at` for command `" + call.cmd +
                       "`: expected {x, y}, physical pixels from the window's top left corner");
    at = Point{*x, *y};
  }
  if (!caller->window || !gtk_widget_get_realized(GTK_WIDGET(caller->window)))
    return fail_text("the window is not shown");
  core_state(app).menus.popup(app, caller, *menu, caller->view_id, at);
  return ok(nullptr);
}

// The menu argument of the two setters: a menu's rid, or null to take the menu away.
Result<MenuRef> optional_menu(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto rid = take_opt_u64(call, "rid");
  if (!rid) return err(rid.error());
  if (!*rid) return MenuRef();
  return core_state(app).resources.get<MenuNode>(**rid, caller->view_id, {K::Menu}, "a menu");
}

CommandResult set_app_menu(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto menu = optional_menu(app, caller, call);
  if (!menu) return fail(err(menu.error()));
  core_state(app).menus.set_app_menu(app, *menu, caller->view_id);
  return ok(nullptr);
}

CommandResult set_window_menu(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto menu = optional_menu(app, caller, call);
  if (!menu) return fail(err(menu.error()));
  if (!caller->window) return fail_text("window not found");
  core_state(app).menus.set_window_menu(app, caller, *menu, caller->view_id);
  return ok(nullptr);
}

// Reading and setting one field of an item.
template <class Read>
CommandResult read_item(AppState& app, const WindowRef& caller, const Invoke& call, std::initializer_list<K> kinds,
                        std::string_view wanted, Read read) {
  auto node = node_argument(app, caller, call, "rid", kinds, wanted);
  if (!node) return fail(err(node.error()));
  return ok(read(**node));
}

template <class Change>
CommandResult change_item(AppState& app, const WindowRef& caller, const Invoke& call, std::initializer_list<K> kinds,
                          std::string_view wanted, Change change) {
  auto node = node_argument(app, caller, call, "rid", kinds, wanted);
  if (!node) return fail(err(node.error()));
  auto done = change(**node);
  if (!done) return fail(err(done.error()));
  core_state(app).menus.changed(app);
  return ok(nullptr);
}

CommandResult item_text(AppState& app, const WindowRef& caller, const Invoke& call) {
  return read_item(app, caller, call, kLabelled, "a menu item or submenu", [](MenuNode& n) { return Json(n.text); });
}
CommandResult set_item_text(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto text = text_argument(call);
  if (!text) return fail(err(text.error()));
  return change_item(app, caller, call, kLabelled, "a menu item or submenu", [&](MenuNode& n) -> Result<void> {
    n.text = *text;
    return {};
  });
}
CommandResult item_enabled(AppState& app, const WindowRef& caller, const Invoke& call) {
  return read_item(app, caller, call, kLabelled, "a menu item or submenu", [](MenuNode& n) { return Json(n.enabled); });
}
CommandResult set_item_enabled(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto enabled = take_bool(call, "enabled");
  if (!enabled) return fail(err(enabled.error()));
  return change_item(app, caller, call, kLabelled, "a menu item or submenu", [&](MenuNode& n) -> Result<void> {
    n.enabled = *enabled;
    return {};
  });
}
CommandResult item_checked(AppState& app, const WindowRef& caller, const Invoke& call) {
  return read_item(app, caller, call, {K::CheckItem}, "a check menu item", [](MenuNode& n) { return Json(n.checked); });
}
CommandResult set_item_checked(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto checked = take_bool(call, "checked");
  if (!checked) return fail(err(checked.error()));
  return change_item(app, caller, call, {K::CheckItem}, "a check menu item", [&](MenuNode& n) -> Result<void> {
    n.checked = *checked;
    return {};
  });
}
CommandResult set_item_accelerator(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto text = take_opt_text(call, "accelerator");
  if (!text) return fail(err(text.error()));
  std::optional<Accelerator> accelerator;
  if (*text) {
    auto parsed = parse_accelerator(**text);
    if (!parsed) return fail(err(parsed.error()));
    accelerator = *parsed;
  }
  return change_item(app, caller, call, kChoosable, "a menu item", [&](MenuNode& n) -> Result<void> {
    n.accelerator = accelerator;
    return {};
  });
}
CommandResult set_item_icon(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto icon_rid = take_opt_u64(call, "icon");
  if (!icon_rid) return fail(err(icon_rid.error()));
  std::shared_ptr<const Image> icon;
  if (*icon_rid) {
    auto image = core_state(app).resources.get<Image>(**icon_rid, caller->view_id, {K::Image}, "an image");
    if (!image) return fail(err(image.error()));
    icon = *image;
  }
  return change_item(app, caller, call, {K::Item}, "a plain menu item", [&](MenuNode& n) -> Result<void> {
    n.icon = icon;
    return {};
  });
}

}  // namespace

void add_menu_commands(CoreTable& t) {
  t.insert({{"plugin:menu|create_menu", &create_menu},
            {"plugin:menu|create_item", &create_item},
            {"plugin:menu|create_submenu", &create_submenu},
            {"plugin:menu|create_separator", &create_separator},
            {"plugin:menu|append_item", &append_item},
            {"plugin:menu|prepend_item", &prepend_item},
            {"plugin:menu|insert_item", &insert_item},
            {"plugin:menu|remove_item", &remove_item},
            {"plugin:menu|remove_item_at", &remove_item_at},
            {"plugin:menu|list_items", &list_items},
            {"plugin:menu|find_item", &find_item},
            {"plugin:menu|popup_menu", &popup_menu},
            {"plugin:menu|set_app_menu", &set_app_menu},
            {"plugin:menu|set_window_menu", &set_window_menu},
            {"plugin:menu|item_text", &item_text},
            {"plugin:menu|set_item_text", &set_item_text},
            {"plugin:menu|item_enabled", &item_enabled},
            {"plugin:menu|set_item_enabled", &set_item_enabled},
            {"plugin:menu|item_checked", &item_checked},
            {"plugin:menu|set_item_checked", &set_item_checked},
            {"plugin:menu|set_item_accelerator", &set_item_accelerator},
            {"plugin:menu|set_item_icon", &set_item_icon}});
}

}  // namespace fw
