#include "signin_dir.h"
#include "signin_dir_open.h"
#include "base/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace signin {

using base::UniqueFd;

namespace {

using namespace std::chrono_literals;

constexpr auto kStaleAfter = 20s;
constexpr auto kPollInterval = 40ms;
// Well inside the stale age, so a holder that is merely slow never looks dead.
constexpr auto kRefreshEvery = 5s;
constexpr char kLockName[] = "device.lock";

std::string error_text(int err) { return std::system_category().message(err); }

std::chrono::system_clock::time_point modification_time(const struct stat& st) {
  const auto since_epoch = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(since_epoch));
}

// Stale: last modified more than 20 s ago by the wall clock. A time in the future is never stale.
bool is_stale(const struct stat& st, std::chrono::system_clock::time_point wall_now) {
  const auto age = wall_now - modification_time(st);
  return age >= std::chrono::system_clock::duration::zero() && age > kStaleAfter;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whoever removes a lock file holds a write lock on that file meanwhile: an open file description lock,
// which conflicts only with the same kind of lock on the same file and never with an flock that some
// other program keeps on the directory or the file. So two of our processes never judge and remove the
// same file at once, and neither removes a newer lock that has replaced it.
bool try_removal_lock(int file_fd) {
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  return ::fcntl(file_fd, F_OFD_SETLK, &range) == 0;
}

void drop_removal_lock(int file_fd) {
  struct flock range {};
  range.l_type = F_UNLCK;
  range.l_whence = SEEK_SET;
  ::fcntl(file_fd, F_OFD_SETLK, &range);
}

// Removes the lock file when its name still stands for the open file `file_fd`.
void remove_if_still_named(int dir_fd, int file_fd) {
  struct stat opened {}, named {};
  if (::fstat(file_fd, &opened) != 0 || ::fstatat(dir_fd, kLockName, &named, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (same_file(opened, named)) ::unlinkat(dir_fd, kLockName, 0);  // a failure leaves the file to go stale
}

// Breaks the lock file when it is stale; true when it was removed, so creation may be retried at once.
bool break_stale_lock(int dir_fd, const LockClock& clock) {
  UniqueFd file(::openat(dir_fd, kLockName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  // A lock file made without write permission (a umask that takes the owner's away) can be judged, but
  // not locked for removal: it is then removed without the removal lock.
  const bool lockable = file.valid();
  if (!lockable && errno == EACCES) file = UniqueFd(::openat(dir_fd, kLockName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) return false;  // gone, or not a file we can judge: waited for like a live lock
  struct stat st {};
  if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || !is_stale(st, clock.wall())) return false;
  // Another process is judging the same file right now: look again at the next poll.
  if (lockable && !try_removal_lock(file.get())) return false;
  // Judged again under the removal lock: refreshed or replaced meanwhile, it stays.
  struct stat named {};
  if (::fstat(file.get(), &st) != 0 || !is_stale(st, clock.wall())) return false;
  if (::fstatat(dir_fd, kLockName, &named, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(st, named)) return false;
  return ::unlinkat(dir_fd, kLockName, 0) == 0;
  // Closing the file drops the removal lock.
}

// The locks this process holds, for release_device_locks_before_exit. Creating a lock file and entering
// it here happen under one mutex, so a lock is never held without being known.
std::mutex& held_locks_mutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<LockKeeper*>& held_locks() {
  static std::vector<LockKeeper*> locks;
  return locks;
}

}  // namespace

class LockKeeper {
 public:
  // Called with held_locks_mutex() held.
  LockKeeper(UniqueFd dir, UniqueFd file) : dir_(std::move(dir)), file_(std::move(file)) {
    held_locks().push_back(this);
    try {
      refresher_ = std::thread([this] { refresh_until_stopped(); });
    } catch (const std::system_error&) {
      // No thread to be had: the lock is held all the same, and goes stale after 20 s like before.
    }
  }
  ~LockKeeper() {
    stop_refreshing();
    std::lock_guard hold(held_locks_mutex());
    auto& locks = held_locks();
    locks.erase(std::remove(locks.begin(), locks.end(), this), locks.end());
  }
  LockKeeper(const LockKeeper&) = delete;
  LockKeeper& operator=(const LockKeeper&) = delete;

  void stop_refreshing() {
    {
      std::lock_guard hold(mutex_);
      stopped_ = true;
    }
    wake_.notify_all();
    if (refresher_.joinable()) refresher_.join();
  }

  // Removes the lock file, when it is still ours. Called with held_locks_mutex() held.
  void remove_file() {
    // A breaker holds the removal lock for a moment only; an outside holder cannot stop the release.
    bool locked = try_removal_lock(file_.get());
    for (int attempt = 0; !locked && attempt < 20; ++attempt) {
      std::this_thread::sleep_for(1ms);
      locked = try_removal_lock(file_.get());
    }
    remove_if_still_named(dir_.get(), file_.get());
    if (locked) drop_removal_lock(file_.get());
  }

 private:
  void refresh_until_stopped() {
    std::unique_lock hold(mutex_);
    while (!wake_.wait_for(hold, kRefreshEvery, [this] { return stopped_; })) {
      // Through the open file: a lock file that was broken and replaced is never touched.
      ::futimens(file_.get(), nullptr);
    }
  }

  UniqueFd dir_;
  UniqueFd file_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopped_ = false;
  std::thread refresher_;
};

LockResult acquire_device_lock(const std::filesystem::path& dir, std::chrono::milliseconds timeout,
                               const LockClock& clock) {
  auto opened = open_signin_dir(dir, DirUse::Create);
  if (!opened) return base::fail(LockIoError{opened.release_error()});
  const UniqueFd dir_fd = opened.release_value();
  ::fchmod(dir_fd.get(), 0700);  // a failure is ignored; the lock is still tried

  const std::filesystem::path lock_path = dir / kLockName;
  const auto start = clock.monotonic();
  for (;;) {
    {
      std::lock_guard hold(held_locks_mutex());
      UniqueFd fd(::openat(dir_fd.get(), kLockName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      if (fd.valid()) {
        const std::string pid_line = std::to_string(::getpid()) + "\n";
        [[maybe_unused]] const auto written = ::write(fd.get(), pid_line.data(), pid_line.size());
        UniqueFd keeper_dir(::fcntl(dir_fd.get(), F_DUPFD_CLOEXEC, 0));
        return DeviceLock{lock_path, true, std::make_shared<LockKeeper>(std::move(keeper_dir), std::move(fd))};
      }
    }
    const int err = errno;
    if (err == EINTR) continue;
    if (err != EEXIST) return base::fail(LockIoError{error_text(err)});

    // A stale lock is broken and creation retried at once. When it cannot be removed, wait like for a live one.
    if (break_stale_lock(dir_fd.get(), clock)) continue;

    const auto elapsed = clock.monotonic() - start;
    if (elapsed >= timeout) return base::fail(LockBusy{});
    // The last sleep ends at the time-out, so busy comes with the attempt made then.
    const auto pause = std::min<std::chrono::milliseconds>(
        kPollInterval, std::chrono::ceil<std::chrono::milliseconds>(timeout - elapsed));
    if (clock.sleep) {
      clock.sleep(pause);
    } else {
      std::this_thread::sleep_for(pause);
    }
  }
}

void release_device_lock(DeviceLock& lock) {
  if (!lock.held) return;
  if (lock.keeper) {
    lock.keeper->stop_refreshing();
    std::lock_guard hold(held_locks_mutex());
    lock.keeper->remove_file();
  } else {
    ::unlink(lock.path.c_str());
  }
  lock.keeper.reset();
  lock.held = false;
}

void release_device_locks_before_exit() {
  // Never unlocked: the process ends before any other thread could take or give back a lock.
  held_locks_mutex().lock();
  for (LockKeeper* keeper : held_locks()) keeper->remove_file();
}

}  // namespace signin
