#include "signin_dir.h"
#include "base/unique_fd.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>
#include <thread>

namespace signin {

using base::UniqueFd;
namespace {

using namespace std::chrono_literals;

constexpr auto kStaleAfter = 20s;
constexpr auto kPollInterval = 40ms;

std::string error_text(int err) { return std::system_category().message(err); }

std::optional<std::chrono::system_clock::time_point> modification_time(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  const auto since_epoch = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(since_epoch));
}

// Stale: last modified more than 20 s ago by the wall clock. A time in the future is never stale.
bool is_stale(const std::filesystem::path& lock_path, std::chrono::system_clock::time_point wall_now) {
  const auto modified = modification_time(lock_path);
  if (!modified) return false;
  const auto age = wall_now - *modified;
  return age >= std::chrono::system_clock::duration::zero() && age > kStaleAfter;
}

// Holds an advisory lock on the sign-in directory for the moment it takes to remove the lock file, so that a
// process breaking a stale lock never removes a fresh lock that another process made in the meantime.
// Every holder keeps it for an instant only; one that keeps it longer than kGuardPatience (a hung or
// hostile process) makes the guard give up instead of waiting without end.
constexpr auto kGuardPatience = 200ms;
constexpr auto kGuardRetry = 5ms;

class DirectoryGuard {
 public:
  explicit DirectoryGuard(const std::filesystem::path& dir)
      : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (!fd_.valid()) return;
    const auto give_up = std::chrono::steady_clock::now() + kGuardPatience;
    while (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno == EWOULDBLOCK && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(kGuardRetry);
        continue;
      }
      contended_ = errno == EWOULDBLOCK;
      fd_.reset();
      return;
    }
  }
  // Closing the descriptor drops the advisory lock.

  // True when another holder kept the directory lock for all of kGuardPatience.
  bool contended() const { return contended_; }

 private:
  UniqueFd fd_;
  bool contended_ = false;
};

std::filesystem::path directory_of(const std::filesystem::path& lock_path) {
  return lock_path.has_parent_path() ? lock_path.parent_path() : std::filesystem::path(".");
}

// Removes the lock file when it is still stale; true when it is gone, so creation may be retried at once.
bool break_stale_lock(const std::filesystem::path& lock_path, const LockClock& clock) {
  DirectoryGuard guard(directory_of(lock_path));
  if (guard.contended()) return false;  // waited for like a live lock, within the caller's time-out
  if (!is_stale(lock_path, clock.wall())) return false;  // replaced or refreshed meanwhile
  return ::unlink(lock_path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace

LockResult acquire_device_lock(const std::filesystem::path& dir, std::chrono::milliseconds timeout,
                               const LockClock& clock) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return LockIoError{ec.message()};
  ::chmod(dir.c_str(), 0700);  // a directory of another owner keeps its mode; the lock is still tried

  const std::filesystem::path lock_path = dir / "device.lock";
  const auto start = clock.monotonic();
  for (;;) {
    UniqueFd fd(::open(lock_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.valid()) {
      const std::string pid_line = std::to_string(::getpid()) + "\n";
      [[maybe_unused]] const auto written = ::write(fd.get(), pid_line.data(), pid_line.size());
      return DeviceLock{lock_path, true};
    }
    const int err = errno;
    if (err == EINTR) continue;
    if (err != EEXIST) return LockIoError{error_text(err)};

    // A stale lock is broken and creation retried at once. When it cannot be removed, wait like for a live one.
    if (is_stale(lock_path, clock.wall()) && break_stale_lock(lock_path, clock)) continue;

    if (clock.monotonic() - start >= timeout) return LockBusy{};
    if (clock.sleep) {
      clock.sleep(kPollInterval);
    } else {
      std::this_thread::sleep_for(kPollInterval);
    }
  }
}

void release_device_lock(DeviceLock& lock) {
  if (!lock.held) return;
  {
    DirectoryGuard guard(directory_of(lock.path));
    ::unlink(lock.path.c_str());  // a failure leaves the file to go stale
  }
  lock.held = false;
}

}  // namespace signin
