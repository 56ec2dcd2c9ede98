// Clears the main window's session when another application signs out.
#pragma once

#include "framework/app.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace shell {

// The last sign-out marker value this process has seen.
extern std::atomic<int64_t> last_seen_signed_out_at;

// What the check does to the main web view. From a window handle in the program; tests give their own.
struct WatchedView {
  std::function<bool()> alive;                       // the web view still answers (its current URL)
  std::function<void()> clear_browsing_data;         // failures ignored
  std::function<bool(const std::string&)> navigate;  // true when the request succeeded
};
WatchedView watched_view(fw::WindowHandle window);

// Reacts once to a sign-out marker newer than the last one seen: clears the web view's data and
// sends it to start_url. True while the web view is there and watching goes on.
bool check_signed_out_elsewhere(fw::WindowHandle& window, const std::string& start_url);
bool check_signed_out_elsewhere(WatchedView& view, const std::string& start_url);

using Sleep = std::function<void(std::chrono::nanoseconds)>;
inline constexpr std::chrono::nanoseconds kWatchInterval = std::chrono::milliseconds(1500);
// The watcher thread's body: sleep, check, until a check gives false. An empty sleep sleeps for real.
void watch_signed_out(WatchedView view, const std::string& start_url, const Sleep& sleep = {});

// Registers the focus check on the main window, then starts the detached watcher thread.
void install_signed_out_watch(fw::WindowHandle main_window, const std::string& start_url);

}  // namespace shell
