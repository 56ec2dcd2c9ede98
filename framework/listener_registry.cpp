/*
 * Keeps a nested map from event to view to handler ids. Entries appear on the first listen and go
 * as soon as they are empty, so targets yields no view without handlers.
 */
#include "framework/listener_registry.h"

namespace fw {

void ListenerRegistry::listen(ViewId view, std::string_view event, uint64_t handler) {
  auto it = by_event_.find(event);
  if (it == by_event_.end()) it = by_event_.emplace(std::string(event), std::map<ViewId, std::set<uint64_t>>{}).first;
  // A set, so listening twice with one id still takes a single unlisten to end.
  it->second[view].insert(handler);
}

void ListenerRegistry::unlisten(ViewId view, std::string_view event, uint64_t handler) {
  auto it = by_event_.find(event);
  if (it == by_event_.end()) return;
  auto v = it->second.find(view);
  if (v == it->second.end()) return;
  v->second.erase(handler);
  if (v->second.empty()) it->second.erase(v);
  if (it->second.empty()) by_event_.erase(it);
}

void ListenerRegistry::forget_view(ViewId view) {
  for (auto it = by_event_.begin(); it != by_event_.end();) {
    it->second.erase(view);
    it = it->second.empty() ? by_event_.erase(it) : std::next(it);
  }
}

std::vector<std::pair<ListenerRegistry::ViewId, std::vector<uint64_t>>> ListenerRegistry::targets(
    std::string_view event) const {
  // A copy: the caller may listen or unlisten while going through it.
  std::vector<std::pair<ViewId, std::vector<uint64_t>>> out;
  auto it = by_event_.find(event);
  if (it == by_event_.end()) return out;
  for (const auto& [view, handlers] : it->second) out.emplace_back(view, std::vector<uint64_t>(handlers.begin(), handlers.end()));
  return out;
}

}  // namespace fw
