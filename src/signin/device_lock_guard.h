// Holds the device lock for one scope: released explicitly, or at the end of the scope at the latest.
#pragma once

#include "shared-signin/src/record.h"
#include "shared-signin/src/signin_dir.h"
#include "shared-signin/src/signout.h"

#include <optional>
#include <utility>

namespace shell {

class ScopedDeviceLock {
 public:
  explicit ScopedDeviceLock(signin::LockResult acquired) {
    if (acquired) lock_ = acquired.release_value();
  }
  ~ScopedDeviceLock() { release(); }
  ScopedDeviceLock(const ScopedDeviceLock&) = delete;
  ScopedDeviceLock& operator=(const ScopedDeviceLock&) = delete;

  bool held() const { return lock_ && lock_->held; }
  void release() {
    if (lock_) signin::release_device_lock(*lock_);
  }

 private:
  std::optional<signin::DeviceLock> lock_;
};

// Runs the work under the device lock, the vault unlocked first: a person asked to unlock it is waited
// for before the lock, never while holding it, and the vault calls under the lock do not ask (a failure
// of the unlock shows there). Gives `busy` when the lock is not had in time.
template <class Outcome, class Busy, class Work>
Outcome under_device_lock(signin::SigninStore& store, Busy busy, Work&& work) {
  (void)signin::unlock_shared_vault(store.vault);
  ScopedDeviceLock lock(signin::acquire_device_lock(store.dir, store.lock_timeout));
  if (!lock.held()) return busy;
  Outcome outcome = std::forward<Work>(work)();
  lock.release();
  return outcome;
}

}  // namespace shell
