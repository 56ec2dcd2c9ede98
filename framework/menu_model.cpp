/*
 * Edits and reads the graph of menu nodes. children own the nodes below them, parents point back
 * weakly, and inserting or removing changes both sides together. insert_into refuses loops, which
 * is what lets the recursive walks end. It measures nesting up and down from the new link, and
 * entries from the topmost menus down.
 */
#include "framework/menu_model.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace fw {

namespace {

std::string name_of(const MenuNode& n) { return std::string(kind_noun(n.kind)) + " " + std::to_string(n.rid); }

// One item may stand in many places, so the menus form a graph in which the number of paths grows
// exponentially with its depth: every walk below visits each node once.
template <class T>
using Memo = std::unordered_map<const MenuNode*, T>;

// Longest chain of parents above the node (0 for a node in no menu).
int depth_above(const MenuNode& node, Memo<int>& memo) {
  if (auto it = memo.find(&node); it != memo.end()) return it->second;
  int depth = 0;
  // A parent that is already destroyed does not lock and adds nothing.
  for (const auto& weak : node.parents)
    if (auto p = weak.lock()) depth = std::max(depth, 1 + depth_above(*p, memo));
  memo.emplace(&node, depth);
  return depth;
}

// Longest chain of submenus below the node (0 for a plain item).
int height_below(const MenuNode& node, Memo<int>& memo) {
  if (auto it = memo.find(&node); it != memo.end()) return it->second;
  int height = 0;
  for (const auto& c : node.children) height = std::max(height, 1 + height_below(*c, memo));
  memo.emplace(&node, height);
  return height;
}

// Entries the node shows below itself, each place counted; a count past `cap` gives cap + 1.
size_t entries_below(const MenuNode& node, Memo<size_t>& memo, size_t cap) {
  if (node.children.empty()) return 0;
  if (auto it = memo.find(&node); it != memo.end()) return it->second;
  size_t entries = 0;
  for (const auto& c : node.children) {
    // Each place counts in full: a submenu of 3 items standing in two places gives 2 * (1 + 3) =
    // 8. Stopping at cap + 1 keeps the sum from overflowing where places multiply.
    entries += 1 + entries_below(*c, memo, cap);
    if (entries > cap) {
      entries = cap + 1;
      break;
    }
  }
  memo.emplace(&node, entries);
  return entries;
}

// The nodes above node (or node itself) that stand in no menu.
void tops_above(const MenuNode& node, std::unordered_set<const MenuNode*>& seen, std::vector<const MenuNode*>& tops) {
  if (!seen.insert(&node).second) return;
  bool placed = false;
  for (const auto& weak : node.parents)
    if (auto p = weak.lock()) {
      placed = true;
      tops_above(*p, seen, tops);
    }
  if (!placed) tops.push_back(&node);
}

// A menu's count includes those of the menus inside it, so checking the topmost ones above the
// node covers all between.
bool shows_too_many(const MenuNode& node) {
  std::unordered_set<const MenuNode*> seen;
  std::vector<const MenuNode*> tops;
  tops_above(node, seen, tops);
  Memo<size_t> memo;
  return std::any_of(tops.begin(), tops.end(),
                     [&](const MenuNode* top) { return entries_below(*top, memo, kMaxMenuEntries) > kMaxMenuEntries; });
}

// Searches upwards through parents. A node seen before has already failed to lead to the
// container, so it need not be tried again.
bool within(const MenuNode& node, const MenuNode& container, std::unordered_set<const MenuNode*>& seen) {
  if (&node == &container) return true;
  if (!seen.insert(&node).second) return false;
  for (const auto& weak : node.parents)
    if (auto p = weak.lock(); p && within(*p, container, seen)) return true;
  return false;
}

void drop_parent(MenuNode& child, const MenuNode* container) {
  auto it = std::find_if(child.parents.begin(), child.parents.end(),
                         [&](const std::weak_ptr<MenuNode>& w) { return w.lock().get() == container; });
  // One entry only: a child standing twice in the container has two and keeps the other.
  if (it != child.parents.end()) child.parents.erase(it);
}

}  // namespace

bool is_within(const MenuNode& node, const MenuNode& container) {
  std::unordered_set<const MenuNode*> seen;
  return within(node, container, seen);
}

Result<void> insert_into(const MenuRef& container, size_t position, const MenuRef& child) {
  if (!container->is_container()) return err(name_of(*container) + " cannot hold items");
  if (child->kind == ResourceKind::Menu)
    return err(name_of(*child) + " cannot go into another menu; make it a submenu");
  if (position > container->children.size())
    return err("position " + std::to_string(position) + " is past the end of " + name_of(*container) + " (" +
               std::to_string(container->children.size()) + " items)");
  // If the container is the child or stands inside it, the new link would close a loop: the walks
  // would not end, and the nodes would own each other and never be freed.
  if (is_within(*container, *child)) return err(name_of(*child) + " cannot be nested into itself");
  Memo<int> above, below;
  // The 1 is the new link. A container at depth 14 takes a child of height 1 (14 + 1 + 1 = 16),
  // but not one of height 2.
  if (depth_above(*container, above) + 1 + height_below(*child, below) > kMaxMenuDepth)
    return err("menus nest at most " + std::to_string(kMaxMenuDepth) + " deep");
  auto place = container->children.insert(container->children.begin() + static_cast<std::ptrdiff_t>(position), child);
  child->parents.push_back(container);
  // Counted with the child in place, since the walk reads the real graph. Nothing has touched
  // either vector since, so place is still valid and the last parent is the one just added.
  if (shows_too_many(*container)) {
    container->children.erase(place);
    child->parents.pop_back();
    return err("a menu shows at most " + std::to_string(kMaxMenuEntries) + " entries (each place of an item counts)");
  }
  return {};
}

Result<void> remove_from(const MenuRef& container, const MenuRef& child) {
  if (!container->is_container()) return err(name_of(*container) + " cannot hold items");
  auto it = std::find(container->children.begin(), container->children.end(), child);
  if (it == container->children.end()) return err(name_of(*child) + " is not in " + name_of(*container));
  container->children.erase(it);
  drop_parent(*child, container.get());
  return {};
}

Result<MenuRef> remove_at(const MenuRef& container, size_t position) {
  if (!container->is_container()) return err(name_of(*container) + " cannot hold items");
  if (position >= container->children.size())
    return err("position " + std::to_string(position) + " is past the end of " + name_of(*container) + " (" +
               std::to_string(container->children.size()) + " items)");
  // Copied first, as the erase may drop the last other reference.
  MenuRef child = container->children[position];
  container->children.erase(container->children.begin() + static_cast<std::ptrdiff_t>(position));
  drop_parent(*child, container.get());
  return child;
}

// The container's own id is not compared. A submenu is searched once per place it stands in, which
// kMaxMenuEntries bounds. Separators are skipped although they carry an id too.
MenuRef find_by_id(const MenuRef& container, const std::string& id) {
  for (const auto& c : container->children) {
    if (c->kind != ResourceKind::Separator && c->id == id) return c;
    if (c->is_container())
      if (auto found = find_by_id(c, id)) return found;
  }
  return nullptr;
}

Json describe(const MenuNode& n) {
  // Indexed by the numeric value of ResourceKind, so the names must follow the order of that enum.
  static constexpr const char* kKinds[] = {"image", "menu", "submenu", "item", "check", "separator"};
  Json out{{"rid", n.rid}, {"kind", kKinds[static_cast<int>(n.kind)]}};
  if (n.kind == ResourceKind::Separator) return out;
  out["id"] = n.id;
  out["text"] = n.text;
  out["enabled"] = n.enabled;
  if (n.kind == ResourceKind::CheckItem) out["checked"] = n.checked;
  if (n.accelerator) out["accelerator"] = n.accelerator->text;
  return out;
}

}  // namespace fw
