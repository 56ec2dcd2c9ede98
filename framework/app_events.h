// Application events a page subscribes to (plugin:app|register_listener): what the window system
// reports about the page's own window. Each occurrence reaches the page as the event "app://" + name.
// Main thread only.
#pragma once

#include "base/glib_ptr.h"
#include "framework/app.h"
#include "framework/geometry.h"
#include "framework/signal_connection.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

struct AppState;
struct WindowState;

// focus, blur, resize ({width, height}), move ({x, y}), scale-change ({scaleFactor, size}),
// theme-changed ("light" or "dark"), state-change ({maximized, minimized, fullscreen}).
bool is_app_event(std::string_view name);
inline constexpr std::string_view kAppEventPrefix = "app://";

class AppEvents {
 public:
  AppEvents();
  ~AppEvents();
  AppEvents(const AppEvents&) = delete;
  AppEvents& operator=(const AppEvents&) = delete;

  // Gives the subscription's id.
  Result<uint64_t> subscribe(const std::shared_ptr<WindowState>& window, const std::string& event);
  Result<void> unsubscribe(uint64_t view_id, const std::string& event, uint64_t id);
  void forget_view(uint64_t view_id);
  size_t subscriptions_of(uint64_t view_id) const;

  struct Watch;  // the window's signal connections and the last figures sent

 private:
  std::map<uint64_t, std::map<std::string, std::set<uint64_t>, std::less<>>> subscriptions_;
  std::map<uint64_t, std::unique_ptr<Watch>> watches_;
  uint64_t next_id_ = 1;
};

}  // namespace fw
