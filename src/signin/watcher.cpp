/*
 * Notices that another application has signed out and then clears this app's web view and sends it
 * to the start address. The same check is triggered from two sides, by a polling thread and by the
 * main window gaining focus. Both compare the shared marker with last_seen_signed_out_at, so a
 * sign-out that one side has recorded is old news to the other.
 */
#include "src/signin/watcher.h"

#include "shared-signin/src/signin_dir.h"
#include "src/signin/signin_log.h"
#include "url/url.h"

#include <memory>
#include <system_error>
#include <thread>

namespace shell {

std::atomic<int64_t> last_seen_signed_out_at{0};

WatchedView watched_view(fw::WindowHandle window) {
  // std::function needs copyable callables, so the three closures share one handle, which lives as
  // long as the last of them.
  auto shared = std::make_shared<fw::WindowHandle>(std::move(window));
  return WatchedView{
      [shared] { return shared->current_url().ok(); },
      [shared] { (void)shared->clear_all_browsing_data(); },
      [shared](const std::string& url) { return shared->navigate(url).ok(); },
  };
}

bool check_signed_out_elsewhere(WatchedView& view, const std::string& start_url) {
  const int64_t marker = signin::read_signed_out_at(signin::shared_signin_dir());
  if (marker > last_seen_signed_out_at.load()) {
    // Recorded before the view is touched: with 100 last seen, a marker of 200 reacts once, and
    // the next check finds 200 > 200 false even if the navigation failed.
    last_seen_signed_out_at.exchange(marker);
    log_signin("signed out elsewhere: clearing this app's cookies and showing the sign-in wall");
    view.clear_browsing_data();
    // A failed navigation gives false and so ends the polling thread. A start address that does
    // not parse skips only the navigation; the data is cleared all the same.
    if (url::parse(start_url)) return view.navigate(start_url);
  }
  return view.alive();
}

bool check_signed_out_elsewhere(fw::WindowHandle& window, const std::string& start_url) {
  WatchedView view = watched_view(window);
  return check_signed_out_elsewhere(view, start_url);
}

void watch_signed_out(WatchedView view, const std::string& start_url, const Sleep& sleep) {
  const auto pause = [&](std::chrono::nanoseconds d) {
    if (sleep) {
      sleep(d);
    } else {
      std::this_thread::sleep_for(d);
    }
  };
  do {
    pause(kWatchInterval);
  } while (check_signed_out_elsewhere(view, start_url));
}

void install_signed_out_watch(fw::WindowHandle main_window, const std::string& start_url) {
  // The listener lives in the window's own state, so it keeps only a weak reference to it.
  std::weak_ptr<fw::WindowState> weak_window = main_window.state();
  (void)main_window.on_window_event([weak_window, start_url](fw::WindowEvent event) {
    if (event != fw::WindowEvent::FocusIn) return;
    if (auto state = weak_window.lock()) {
      fw::WindowHandle window(std::move(state));
      (void)check_signed_out_elsewhere(window, start_url);
    }
  });
  // The handle is moved into the thread here, so the focus listener has to be registered before
  // this point.
  try {
    std::thread([view = watched_view(std::move(main_window)), start_url]() mutable {
      watch_signed_out(std::move(view), start_url);
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the focus check still runs.
  }
}

}  // namespace shell
