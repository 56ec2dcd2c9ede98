// Menus as a page builds them: menus and submenus hold items, submenus and separators, in order. One
// item may stand in several menus (each place shows its own widget), but never inside itself, and
// nesting is bounded. Pure; the GTK widgets are made from it (menu_view.h).
#pragma once

#include "framework/accelerator.h"
#include "framework/app.h"
#include "framework/resource_table.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fw {

struct Image;  // image_store.h

inline constexpr int kMaxMenuDepth = 16;
// Entries one menu shows, counting each place of an item that stands in several submenus: a page
// that puts a submenu into itself over and over would otherwise ask for widgets without end.
inline constexpr size_t kMaxMenuEntries = 10000;
// Bytes of one item's or submenu's text (GTK lays out the whole text at every redraw) and of its id.
inline constexpr size_t kMaxMenuTextBytes = 4096;

struct MenuNode {
  ResourceKind kind = ResourceKind::Item;
  uint64_t rid = 0;  // the handle it was made under
  std::string id;    // what a chosen item reports
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::optional<Accelerator> accelerator;
  std::shared_ptr<const Image> icon;
  std::vector<std::shared_ptr<MenuNode>> children;  // menus and submenus only
  std::vector<std::weak_ptr<MenuNode>> parents;     // one per place it stands in

  bool is_container() const { return kind == ResourceKind::Menu || kind == ResourceKind::Submenu; }
};

using MenuRef = std::shared_ptr<MenuNode>;

// Puts child into container at position (0 to the number of items), unless a menu it then stands in
// would nest deeper than kMaxMenuDepth or show more than kMaxMenuEntries entries.
Result<void> insert_into(const MenuRef& container, size_t position, const MenuRef& child);
// Takes the first place of child out of container.
Result<void> remove_from(const MenuRef& container, const MenuRef& child);
Result<MenuRef> remove_at(const MenuRef& container, size_t position);
// Depth first through submenus; null when no item has the id.
MenuRef find_by_id(const MenuRef& container, const std::string& id);
// True when node is container or stands somewhere inside it.
bool is_within(const MenuNode& node, const MenuNode& container);

// {rid, kind, id, text, enabled[, checked][, accelerator]}; a separator is {rid, kind}.
Json describe(const MenuNode& node);

}  // namespace fw
