// The per-user sign-in directory, its device lock and the sign-out marker.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>

namespace signin {

// Wall-clock milliseconds since the Unix epoch; 0 before the epoch.
int64_t now_millis();
// The same for a given wall-clock time: whole seconds x 1000 plus the truncated milliseconds of the rest.
int64_t millis_since_epoch(std::chrono::system_clock::time_point t);

// VESKO_SIGNIN_DIR, else <XDG_RUNTIME_DIR or TMPDIR or /tmp>/vesko-signin-<fnv of HOME>. Touches no file.
std::filesystem::path shared_signin_dir();

struct DeviceLock {
  std::filesystem::path path;
  bool held = false;
};

struct LockBusy {};
struct LockIoError {
  std::string text;
};
using LockResult = std::variant<DeviceLock, LockBusy, LockIoError>;

// Clock and sleep are injectable so the stale rule and the polling are tested without waiting.
struct LockClock {
  std::function<std::chrono::steady_clock::time_point()> monotonic = [] { return std::chrono::steady_clock::now(); };
  std::function<std::chrono::system_clock::time_point()> wall = [] { return std::chrono::system_clock::now(); };
  std::function<void(std::chrono::milliseconds)> sleep;  // empty: std::this_thread::sleep_for
};

LockResult acquire_device_lock(const std::filesystem::path& dir, std::chrono::milliseconds timeout,
                               const LockClock& clock = {});
void release_device_lock(DeviceLock& lock);

int64_t read_signed_out_at(const std::filesystem::path& dir);
void advance_signed_out_at(const std::filesystem::path& dir);

}  // namespace signin
