// Clears the main window's session when another application signs out.
#pragma once

#include "framework/app.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace shell {

// The last sign-out marker value this process has seen.
extern std::atomic<int64_t> last_seen_signed_out_at;

bool check_signed_out_elsewhere(fw::WindowHandle& window, const std::string& start_url);
// Registers the focus check on the main window, then starts the detached watcher thread.
void install_signed_out_watch(fw::WindowHandle main_window, const std::string& start_url);

}  // namespace shell
