// The per-user sign-in directory, its device lock and the sign-out marker.
#pragma once

#include "base/result.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>

namespace signin {

// Wall-clock milliseconds since the Unix epoch; 0 before the epoch.
int64_t now_millis();
// The same for a given wall-clock time: whole seconds x 1000 plus the truncated milliseconds of the rest.
int64_t millis_since_epoch(std::chrono::system_clock::time_point t);

// VESKO_SIGNIN_DIR, else <XDG_RUNTIME_DIR or TMPDIR or /tmp>/vesko-signin-<fnv of HOME>. Touches no file.
std::filesystem::path shared_signin_dir();

// The sign-in directory is used only when it is a real directory (not a symbolic link) owned by this user.
// Otherwise the lock fails, the marker reads 0 and is not written, and the reporter, when one is set, hears
// why (the library logs nothing itself). Called on the thread that met the directory.
using DirRefusalReporter = void (*)(const std::string& reason);
void set_dir_refusal_reporter(DirRefusalReporter reporter);

class LockKeeper;  // keeps a held lock file fresh; internal

struct DeviceLock {
  std::filesystem::path path;
  bool held = false;
  // While the lock is held its file's modification time is renewed every few seconds, so that no
  // application breaks a live lock as stale. Dropping the lock stops that, and nothing else: the file
  // then goes stale like that of a holder that died.
  std::shared_ptr<LockKeeper> keeper;
};

struct LockBusy {};
struct LockIoError {
  std::string text;
};
using LockError = std::variant<LockBusy, LockIoError>;
using LockResult = base::Result<DeviceLock, LockError>;

// Clock and sleep are injectable so the stale rule and the polling are tested without waiting.
struct LockClock {
  std::function<std::chrono::steady_clock::time_point()> monotonic = [] { return std::chrono::steady_clock::now(); };
  std::function<std::chrono::system_clock::time_point()> wall = [] { return std::chrono::system_clock::now(); };
  std::function<void(std::chrono::milliseconds)> sleep;  // empty: std::this_thread::sleep_for
};

// Busy comes within one poll interval (40 ms) of the time-out.
LockResult acquire_device_lock(const std::filesystem::path& dir, std::chrono::milliseconds timeout,
                               const LockClock& clock = {});
void release_device_lock(DeviceLock& lock);

// For a process about to end on a signal: removes the file of every lock it holds, and keeps any thread
// from taking or giving back a lock from then on. Returns; the caller ends the process.
void release_device_locks_before_exit();

int64_t read_signed_out_at(const std::filesystem::path& dir);
void advance_signed_out_at(const std::filesystem::path& dir);

}  // namespace signin
