/*
 * Maps handle numbers to shared objects, each entry tagged with its owner and kind. A caller asks
 * room() first; the number add() then gives is accepted by find() and close() only with the same
 * owner. Entries leave singly through close() or together through release_owner(). Nothing here
 * takes a lock.
 */
#include "framework/resource_table.h"

#include <algorithm>

namespace fw {

std::string_view kind_noun(ResourceKind kind) {
  switch (kind) {
    case ResourceKind::Image:
      return "image";
    case ResourceKind::Menu:
      return "menu";
    case ResourceKind::Submenu:
      return "submenu";
    case ResourceKind::Item:
      return "menu item";
    case ResourceKind::CheckItem:
      return "check menu item";
    case ResourceKind::Separator:
      return "menu separator";
  }
  return "resource";
}

std::string kind_name(ResourceKind kind) {
  return (kind == ResourceKind::Image ? "an " : "a ") + std::string(kind_noun(kind));
}

Result<void> ResourceTable::room() const {
  // With 65535 entries one more fits; at 65536 the answer is an error. add() does not check this
  // itself.
  if (entries_.size() < kMaxHandles) return {};
  return err("the pages hold " + std::to_string(kMaxHandles) + " handles, as many as there may be (close some first)");
}

ResourceTable::Rid ResourceTable::add(Owner owner, ResourceKind kind, std::shared_ptr<void> object) {
  // Numbers count up from 1 and are not reused after a close, so a stale rid cannot reach a newer
  // object.
  Rid rid = next_++;
  entries_.emplace(rid, Entry{owner, kind, std::move(object)});
  return rid;
}

Result<const ResourceTable::Entry*> ResourceTable::find(Rid rid, Owner owner, std::initializer_list<ResourceKind> kinds,
                                                        std::string_view wanted) const {
  auto it = entries_.find(rid);
  // Another page's handle reads as unknown: a page learns nothing of what others hold.
  if (it == entries_.end() || it->second.owner != owner)
    return err("resource " + std::to_string(rid) + " is not held by this page");
  // get() casts from void without a check of its own, so the kinds passed must all match its T.
  if (std::find(kinds.begin(), kinds.end(), it->second.kind) == kinds.end())
    return err("resource " + std::to_string(rid) + " is " + kind_name(it->second.kind) + ", not " +
               std::string(wanted));
  // Points into the map: other inserts and erases leave it valid, but closing this handle does
  // not.
  return &it->second;
}

Result<void> ResourceTable::close(Rid rid, Owner owner) {
  auto it = entries_.find(rid);
  if (it == entries_.end() || it->second.owner != owner)
    return err("resource " + std::to_string(rid) + " is not held by this page");
  entries_.erase(it);
  return {};
}

std::vector<ResourceTable::Entry> ResourceTable::release_owner(Owner owner) {
  std::vector<Entry> released;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.owner == owner) {
      // Moved out before the erase, so no object is destroyed while the map is being walked.
      released.push_back(std::move(it->second));
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  return released;
}

size_t ResourceTable::held_by(Owner owner) const {
  return static_cast<size_t>(
      std::count_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.second.owner == owner; }));
}

}  // namespace fw
