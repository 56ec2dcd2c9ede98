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
// The kinds a command accepts for its rids. Menu is not in kPlaceable because insert_into refuses
// it inside another menu. kLabelled leaves out Menu and Separator, which are created without a
// text.
constexpr std::initializer_list<K> kContainers{K::Menu, K::Submenu};
constexpr std::initializer_list<K> kPlaceable{K::Submenu, K::Item, K::CheckItem, K::Separator};
constexpr std::initializer_list<K> kLabelled{K::Submenu, K::Item, K::CheckItem};
constexpr std::initializer_list<K> kChoosable{K::Item, K::CheckItem};

Result<MenuRef> node_argument(AppState& app, const WindowRef& caller, const Invoke& call, std::string_view key,
                              std::initializer_list<K> kinds, std::string_view wanted) {
  // make_node registers nodes under the caller's view id, and the lookup passes the same id along
  // with the accepted kinds. wanted is the wording for a node that does not fit.
  auto rid = TRY(take_u64(call, key));
  return core_state(app).resources.get<MenuNode>(rid, caller->view_id, kinds, wanted);
}

Result<size_t> position_argument(const Invoke& call) {
  auto position = TRY(take_u64(call, "position"));
  // Clamped, not cut: with a 32-bit size_t, 4294967296 would turn into 0 and pass as the first
  // position. SIZE_MAX is past the end of any menu, so the model refuses it.
  return static_cast<size_t>(std::min<uint64_t>(position, SIZE_MAX));
}

// An item's or submenu's text.
Result<std::string> text_argument(const Invoke& call) {
  auto text = take_text(call, "text");
  // A failed read goes back with its own error. The limit counts bytes, not characters: 2000
  // characters of three bytes each make 6000 and are refused, while exactly 4096 bytes pass.
  if (!text || text->size() <= kMaxMenuTextBytes) return text;
  return err("invalid args `text` for command `" + call.cmd + "`: a menu text is at most " +
             std::to_string(kMaxMenuTextBytes) + " bytes, not " + std::to_string(text->size()));
}

// Returns a plain MenuRef, so it cannot report a failure. Callers finish their parsing and ask
// room() first; one that fails afterwards has to close the rid again, as make_container does.
MenuRef make_node(AppState& app, const WindowRef& caller, K kind) {
  auto node = std::make_shared<MenuNode>();
  node->kind = kind;
  node->rid = core_state(app).resources.add(caller->view_id, kind, node);
  // The default id is the rid in decimal: the node with rid 7 is found as "7" unless the options
  // name another id.
  node->id = std::to_string(node->rid);
  return node;
}

// The options that items and submenus share: id, enabled and the initial items of a container.
struct Options {
  std::optional<std::string> id;
  bool enabled = true;
  // Stays empty unless take_options is called with with_items; the order is that of the page's
  // list.
  std::vector<MenuRef> items;
};

// Only reads and looks up, and changes no node. All rids in items are resolved here, so one bad
// rid fails the command before a container exists.
Result<Options> take_options(AppState& app, const WindowRef& caller, const Invoke& call, bool with_items) {
  Options o;
  o.id = TRY(take_opt_text(call, "id"));
  if (o.id && o.id->size() > kMaxMenuTextBytes)
    return err("invalid args `id` for command `" + call.cmd + "`: a menu id is at most " +
               std::to_string(kMaxMenuTextBytes) + " bytes, not " + std::to_string(o.id->size()));
  auto enabled = TRY(take_opt_bool(call, "enabled"));
  o.enabled = enabled.value_or(true);
  if (!with_items) return o;
  const auto* payload = std::get_if<Json>(&call.payload);
  // Leaving items out or passing null is no error and gives an empty container.
  if (!payload || !payload->is_object() || !payload->contains("items") || (*payload)["items"].is_null()) return o;
  const Json& items = (*payload)["items"];
  if (!items.is_array()) return err("invalid args `items` for command `" + call.cmd + "`: expected a sequence of rids");
  for (const auto& item : items) {
    // Negative numbers, fractions and strings fail this test, so the conversion to uint64_t below
    // cannot wrap: -1 is refused and does not become a huge rid.
    if (!item.is_number_unsigned())
      return err("invalid args `items` for command `" + call.cmd + "`: expected a sequence of rids");
    auto node = core_state(app).resources.get<MenuNode>(item.get<uint64_t>(), caller->view_id, kPlaceable,
                                                        "a menu item, submenu or separator");
    if (!node) return err(node.error());
    // A rid listed twice is kept twice, since one item may take several places.
    o.items.push_back(*node);
  }
  return o;
}

// A new container with its first items; nothing is kept when one of them does not fit.
CommandResult make_container(AppState& app, const WindowRef& caller, const Invoke& call, K kind) {
  if (!caller->window) return err("window not found");  // nothing would release it
  std::optional<std::string> text;
  if (kind == K::Submenu) {
    // Only a submenu has a text; one sent along with create_menu is not even read.
    text = TRY(text_argument(call));
  }
  auto options = TRY(take_options(app, caller, call, true));
  // The last check before make_node, which has no way to say that the table is full.
  if (auto room = core_state(app).resources.room(); !room) return err(room.error());
  MenuRef node = make_node(app, caller, kind);
  node->text = text.value_or("");
  node->enabled = options.enabled;
  if (options.id) node->id = *options.id;
  for (const auto& item : options.items) {
    // The current size as position appends, which keeps the order of the list. Each insertion
    // checks nesting and entry limits anew, so a failure can come after some items are already in.
    auto added = insert_into(node, node->children.size(), item);
    // Items leave through remove_at so that each also loses its entry in parents; closing the rid
    // alone would leave dead entries there. Working from the back avoids shifting the rest. The
    // items keep their own rids, because only the new container is undone.
    if (!added) {
      while (!node->children.empty()) (void)remove_at(node, node->children.size() - 1);
      (void)core_state(app).resources.close(node->rid, caller->view_id);
      return err(added.error());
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
  if (!caller->window) return err("window not found");
  auto text = TRY(text_argument(call));
  auto options = TRY(take_options(app, caller, call, false));
  auto checked = TRY(take_opt_bool(call, "checked"));
  auto accelerator_text = TRY(take_opt_text(call, "accelerator"));
  std::optional<Accelerator> accelerator;
  if (accelerator_text) {
    accelerator = TRY(parse_accelerator(*accelerator_text));
  }
  auto icon_rid = TRY(take_opt_u64(call, "icon"));
  std::shared_ptr<const Image> icon;
  if (icon_rid) {
    // checked is the optional, not its value: an icon is refused even when checked is false.
    if (checked) return err("a check menu item has no icon");
    icon = TRY(core_state(app).resources.get<Image>(*icon_rid, caller->view_id, {K::Image}, "an image"));
  }
  // Everything that can fail comes before make_node, so a refused call leaves no half-filled item
  // in the table.
  if (auto room = core_state(app).resources.room(); !room) return err(room.error());
  // Whether checked was given picks the kind: false makes an unticked check item, leaving it out
  // makes a plain item.
  MenuRef node = make_node(app, caller, checked ? K::CheckItem : K::Item);
  node->text = text;
  node->enabled = options.enabled;
  if (options.id) node->id = *options.id;
  node->checked = checked.value_or(false);
  node->accelerator = accelerator;
  // The node shares ownership, so the image lives on in the menu even after its own rid is closed.
  node->icon = icon;
  return ok(node->rid);
}

// Reads no arguments. The node keeps its default text and flags, which describe leaves out for
// separators.
CommandResult create_separator(AppState& app, const WindowRef& caller, const Invoke&) {
  if (!caller->window) return err("window not found");
  if (auto room = core_state(app).resources.room(); !room) return err(room.error());
  return ok(make_node(app, caller, K::Separator)->rid);
}

// The common body of append, prepend and insert. where turns the container into a position and
// runs only after both rids are resolved, so append sees the current number of children. It
// returns a Result so that a bad position from the page ends the command before the model is
// touched.
template <class Where>
CommandResult put_item(AppState& app, const WindowRef& caller, const Invoke& call, Where where) {
  auto container = TRY(node_argument(app, caller, call, "rid", kContainers, "a menu or submenu"));
  auto item = TRY(node_argument(app, caller, call, "item", kPlaceable, "a menu item, submenu or separator"));
  auto position = TRY(where(*container));
  TRY(insert_into(container, position, item));
  // Reached only after a successful insertion; a refusal has already returned through TRY, and
  // then the menus are not told of a change.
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
  auto container = TRY(node_argument(app, caller, call, "rid", kContainers, "a menu or submenu"));
  auto item = TRY(node_argument(app, caller, call, "item", kPlaceable, "a menu item, submenu or separator"));
  // Only the link to this container goes. The item stays in the resource table and in its other
  // places, and can be inserted again by its rid.
  TRY(remove_from(container, item));
  core_state(app).menus.changed(app);
  return ok(nullptr);
}

CommandResult remove_item_at(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto container = TRY(node_argument(app, caller, call, "rid", kContainers, "a menu or submenu"));
  auto position = TRY(position_argument(call));
  // removed holds a reference of its own, so the node can still be described after it has left the
  // container. The answer carries its rid, which lets the page place it elsewhere.
  auto removed = TRY(remove_at(container, position));
  core_state(app).menus.changed(app);
  return ok(describe(*removed));
}

CommandResult list_items(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto container = TRY(node_argument(app, caller, call, "rid", kContainers, "a menu or submenu"));
  Json items = Json::array();
  // Direct children only: a submenu is described without its contents, and the page lists it by
  // its own rid.
  for (const auto& c : container->children) items.push_back(describe(*c));
  return ok(std::move(items));
}

CommandResult find_item(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto container = TRY(node_argument(app, caller, call, "rid", kContainers, "a menu or submenu"));
  auto id = TRY(take_text(call, "id"));
  MenuRef found = find_by_id(container, id);
  // No match is a success with null, unlike a bad container rid, which is an error.
  return ok(found ? describe(*found) : Json(nullptr));
}

CommandResult popup_menu(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto menu = TRY(node_argument(app, caller, call, "rid", kContainers, "a menu or submenu"));
  std::optional<Point> at;
  const auto* payload = std::get_if<Json>(&call.payload);
  // With at missing or null the position stays unset and is passed on that way.
  if (payload && payload->is_object() && payload->contains("at") && !(*payload)["at"].is_null()) {
    const Json& a = (*payload)["at"];
    auto coordinate = [&](const char* k) -> std::optional<int> {
      if (!a.is_object() || !a.contains(k) || !a[k].is_number()) return std::nullopt;
      double d = a[k].get<double>();
      // Checked before the cast, because converting a double that does not fit an int is
      // undefined. 0 and 1000000 pass, -0.5 is refused, and the cast then cuts the fraction, so
      // 12.9 gives 12.
      if (!std::isfinite(d) || d < 0 || d > 1e6) return std::nullopt;
      return static_cast<int>(d);
    };
    auto x = coordinate("x"), y = coordinate("y");
    // One usable coordinate is not enough: {x: 5} alone is refused, with no default for y.
    if (!x || !y)
      return err("invalid args `at` for command `" + call.cmd +
                       "`: expected {x, y}, physical pixels from the window's top left corner");
    at = Point{*x, *y};
  }
  // An unrealized window has no native window to place a popup on. The null test has to come
  // first, as GTK needs a widget to ask.
  if (!caller->window || !gtk_widget_get_realized(GTK_WIDGET(caller->window)))
    return err("the window is not shown");
  core_state(app).menus.popup(app, caller, menu, caller->view_id, at);
  return ok(nullptr);
}

// The menu argument of the two setters: a menu's rid, or null to take the menu away.
Result<MenuRef> optional_menu(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto rid = TRY(take_opt_u64(call, "rid"));
  // A null MenuRef inside a successful Result means "take the menu away", so the setters pass it
  // on without a branch of their own. A rid that is given must name a Menu; submenus are not
  // accepted here, though popup_menu takes them.
  if (!rid) return MenuRef();
  return core_state(app).resources.get<MenuNode>(*rid, caller->view_id, {K::Menu}, "a menu");
}

CommandResult set_app_menu(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto menu = TRY(optional_menu(app, caller, call));
  core_state(app).menus.set_app_menu(app, menu, caller->view_id);
  return ok(nullptr);
}

CommandResult set_window_menu(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto menu = TRY(optional_menu(app, caller, call));
  // Needed here and not in set_app_menu, because this menu goes onto the caller's own window.
  if (!caller->window) return err("window not found");
  core_state(app).menus.set_window_menu(app, caller, menu, caller->view_id);
  return ok(nullptr);
}

// Reading and setting one field of an item.
template <class Read>
CommandResult read_item(AppState& app, const WindowRef& caller, const Invoke& call, std::initializer_list<K> kinds,
                        std::string_view wanted, Read read) {
  auto node = TRY(node_argument(app, caller, call, "rid", kinds, wanted));
  // The answer comes from the model node, and reading does not report a change.
  return ok(read(*node));
}

// Setters parse the new value before they call this, so a bad value fails with the node untouched.
// Their lambdas capture locals by reference, which holds because change runs before this returns.
template <class Change>
CommandResult change_item(AppState& app, const WindowRef& caller, const Invoke& call, std::initializer_list<K> kinds,
                          std::string_view wanted, Change change) {
  auto node = TRY(node_argument(app, caller, call, "rid", kinds, wanted));
  TRY(change(*node));
  // Reported after each successful change, even when the new value equals the old one.
  core_state(app).menus.changed(app);
  return ok(nullptr);
}

CommandResult item_text(AppState& app, const WindowRef& caller, const Invoke& call) {
  return read_item(app, caller, call, kLabelled, "a menu item or submenu", [](MenuNode& n) { return Json(n.text); });
}
CommandResult set_item_text(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto text = TRY(text_argument(call));
  return change_item(app, caller, call, kLabelled, "a menu item or submenu", [&](MenuNode& n) -> Result<void> {
    n.text = text;
    return {};
  });
}
CommandResult item_enabled(AppState& app, const WindowRef& caller, const Invoke& call) {
  return read_item(app, caller, call, kLabelled, "a menu item or submenu", [](MenuNode& n) { return Json(n.enabled); });
}
CommandResult set_item_enabled(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto enabled = TRY(take_bool(call, "enabled"));
  return change_item(app, caller, call, kLabelled, "a menu item or submenu", [&](MenuNode& n) -> Result<void> {
    n.enabled = enabled;
    return {};
  });
}
CommandResult item_checked(AppState& app, const WindowRef& caller, const Invoke& call) {
  return read_item(app, caller, call, {K::CheckItem}, "a check menu item", [](MenuNode& n) { return Json(n.checked); });
}
// Works on check items only. A plain item is refused and not converted, since a node's kind is set
// once, in make_node.
CommandResult set_item_checked(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto checked = TRY(take_bool(call, "checked"));
  return change_item(app, caller, call, {K::CheckItem}, "a check menu item", [&](MenuNode& n) -> Result<void> {
    n.checked = checked;
    return {};
  });
}
CommandResult set_item_accelerator(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto text = TRY(take_opt_text(call, "accelerator"));
  std::optional<Accelerator> accelerator;
  if (text) {
    accelerator = TRY(parse_accelerator(*text));
  }
  // Without a text the empty optional is stored, which removes the accelerator. kChoosable keeps
  // submenus and separators out.
  return change_item(app, caller, call, kChoosable, "a menu item", [&](MenuNode& n) -> Result<void> {
    n.accelerator = accelerator;
    return {};
  });
}
CommandResult set_item_icon(AppState& app, const WindowRef& caller, const Invoke& call) {
  auto icon_rid = TRY(take_opt_u64(call, "icon"));
  std::shared_ptr<const Image> icon;
  if (icon_rid) {
    icon = TRY(core_state(app).resources.get<Image>(*icon_rid, caller->view_id, {K::Image}, "an image"));
  }
  // Plain items only, the same rule create_item applies when it refuses an icon together with
  // checked. Without a rid a null image is stored, which clears the icon.
  return change_item(app, caller, call, {K::Item}, "a plain menu item", [&](MenuNode& n) -> Result<void> {
    n.icon = icon;
    return {};
  });
}

}  // namespace

// The handlers above are local to this file, so this table is the one way to reach them.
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
