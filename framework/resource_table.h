// Handles a page holds on framework objects (images, menus and their items). A handle is a number
// unique in the process; it belongs to the web view whose page made it, and only that page may use
// it, until the page closes it or its document goes away. Pure; main thread only.
#pragma once

#include "framework/result.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

enum class ResourceKind { Image, Menu, Submenu, Item, CheckItem, Separator };

// "menu item"; kind_name gives it with its article ("a menu item").
std::string_view kind_noun(ResourceKind kind);
std::string kind_name(ResourceKind kind);

class ResourceTable {
 public:
  using Rid = uint64_t;
  using Owner = uint64_t;  // the web view's id

  struct Entry {
    Owner owner = 0;
    ResourceKind kind = ResourceKind::Image;
    std::shared_ptr<void> object;
  };

  // Handles all pages may hold at once: each stands for memory of the UI process.
  static constexpr size_t kMaxHandles = 65536;

  // Refused when the pages hold kMaxHandles already; asked before an object is made and added.
  Result<void> room() const;
  Rid add(Owner owner, ResourceKind kind, std::shared_ptr<void> object);
  // The owner's resource under rid, of one of the kinds; `wanted` names them in the rejection.
  Result<const Entry*> find(Rid rid, Owner owner, std::initializer_list<ResourceKind> kinds,
                            std::string_view wanted) const;
  template <class T>
  Result<std::shared_ptr<T>> get(Rid rid, Owner owner, std::initializer_list<ResourceKind> kinds,
                                 std::string_view wanted) const {
    auto e = find(rid, owner, kinds, wanted);
    if (!e) return err(e.error());
    return std::static_pointer_cast<T>((*e)->object);
  }
  Result<void> close(Rid rid, Owner owner);
  // Drops every handle of the owner; gives what they held.
  std::vector<Entry> release_owner(Owner owner);
  size_t size() const { return entries_.size(); }
  size_t held_by(Owner owner) const;

 private:
  std::map<Rid, Entry> entries_;
  Rid next_ = 1;
};

}  // namespace fw
