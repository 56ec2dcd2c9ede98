// Holds the device lock for one scope: released explicitly, or at the end of the scope at the latest.
#pragma once

#include "shared-signin/src/signin_dir.h"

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

}  // namespace shell
