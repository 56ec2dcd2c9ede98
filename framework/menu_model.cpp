#include "framework/menu_model.h"

#include <algorithm>

namespace fw {

namespace {

std::string name_of(const MenuNode& n) { return std::string(kind_noun(n.kind)) + " " + std::to_string(n.rid); }

// Longest chain of parents above the node (0 for a node in no menu).
int depth_above(const MenuNode& node) {
  int depth = 0;
  for (const auto& weak : node.parents)
    if (auto p = weak.lock()) depth = std::max(depth, 1 + depth_above(*p));
  return depth;
}

// Longest chain of submenus below the node (0 for a plain item).
int height_below(const MenuNode& node) {
  int height = 0;
  for (const auto& c : node.children) height = std::max(height, 1 + height_below(*c));
  return height;
}

void drop_parent(MenuNode& child, const MenuNode* container) {
  auto it = std::find_if(child.parents.begin(), child.parents.end(),
                         [&](const std::weak_ptr<MenuNode>& w) { return w.lock().get() == container; });
  if (it != child.parents.end()) child.parents.erase(it);
}

}  // namespace

bool is_within(const MenuNode& node, const MenuNode& container) {
  if (&node == &container) return true;
  for (const auto& weak : node.parents)
    if (auto p = weak.lock(); p && is_within(*p, container)) return true;
  return false;
}

Result<void> insert_into(const MenuRef& container, size_t position, const MenuRef& child) {
  if (!container->is_container()) return err(name_of(*container) + " cannot hold items");
  if (child->kind == ResourceKind::Menu)
    return err(name_of(*child) + " cannot go into another menu; make it a submenu");
  if (position > container->children.size())
    return err("position " + std::to_string(position) + " is past the end of " + name_of(*container) + " (" +
               std::to_string(container->children.size()) + " items)");
  if (is_within(*container, *child)) return err(name_of(*child) + " cannot be nested into itself");
  if (depth_above(*container) + 1 + height_below(*child) > kMaxMenuDepth)
    return err("menus nest at most " + std::to_string(kMaxMenuDepth) + " deep");
  container->children.insert(container->children.begin() + static_cast<std::ptrdiff_t>(position), child);
  child->parents.push_back(container);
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
  MenuRef child = container->children[position];
  container->children.erase(container->children.begin() + static_cast<std::ptrdiff_t>(position));
  drop_parent(*child, container.get());
  return child;
}

MenuRef find_by_id(const MenuRef& container, const std::string& id) {
  for (const auto& c : container->children) {
    if (c->kind != ResourceKind::Separator && c->id == id) return c;
    if (c->is_container())
      if (auto found = find_by_id(c, id)) return found;
  }
  return nullptr;
}

Json describe(const MenuNode& n) {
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
