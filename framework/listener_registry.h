// Which web view listens to which event, under which handler ids of its page API. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fw {

class ListenerRegistry {
 public:
  using ViewId = uint64_t;

  void listen(ViewId view, std::string_view event, uint64_t handler);
  void unlisten(ViewId view, std::string_view event, uint64_t handler);
  // A new document or a destroyed web view: its page's handlers are gone.
  void forget_view(ViewId view);
  // The web views listening to the event, each with its handler ids, in view order.
  std::vector<std::pair<ViewId, std::vector<uint64_t>>> targets(std::string_view event) const;

 private:
  std::map<std::string, std::map<ViewId, std::set<uint64_t>>, std::less<>> by_event_;
};

}  // namespace fw
