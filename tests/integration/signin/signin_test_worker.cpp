// A real process that takes part in the shared sign-in, for the tests with several processes.
//   lock-loop DIR ITERATIONS HOLD_MS TIMEOUT_MS   take and give back the lock; "held", "busy <ms>" or "overlap"
//   hold DIR HOLD_MS                              take the lock, print "locked", hold it, give it back
//   logout COUNT                                  sign out COUNT times; "ok <flag>" or "error <text>" each
#include "signin_dir.h"
#include "signout.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using namespace std::chrono;

int lock_loop(const std::filesystem::path& dir, int iterations, milliseconds hold, milliseconds timeout) {
  const auto holder = dir / "holder";
  for (int i = 0; i < iterations; ++i) {
    const auto start = steady_clock::now();
    auto result = signin::acquire_device_lock(dir, timeout);
    if (!result) {
      const auto waited = duration_cast<milliseconds>(steady_clock::now() - start).count();
      std::printf("%s %lld\n", std::holds_alternative<signin::LockBusy>(result.error()) ? "busy" : "error",
                  static_cast<long long>(waited));
      continue;
    }
    // Whoever holds the lock alone can make this file.
    const int fd = ::open(holder.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    std::printf(fd >= 0 ? "held\n" : "overlap\n");
    std::this_thread::sleep_for(hold);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(holder.c_str());
    }
    signin::release_device_lock(*result);
  }
  return 0;
}

int hold(const std::filesystem::path& dir, milliseconds duration) {
  auto result = signin::acquire_device_lock(dir, milliseconds(3000));
  if (!result) return 1;
  std::printf("locked\n");
  std::fflush(stdout);
  std::this_thread::sleep_for(duration);
  signin::release_device_lock(*result);
  return 0;
}

int logout(int count) {
  for (int i = 0; i < count; ++i) {
    auto store = signin::make_signin_store();
    const auto result = signin::logout_shared_session(store);
    if (result) {
      std::printf("ok %s\n", *result ? "true" : "false");
    } else {
      std::printf("error %s\n", result.error().text().c_str());
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "lock-loop" && argc == 6)
    return lock_loop(argv[2], std::atoi(argv[3]), milliseconds(std::atoi(argv[4])), milliseconds(std::atoi(argv[5])));
  if (mode == "hold" && argc == 4) return hold(argv[2], milliseconds(std::atoi(argv[3])));
  if (mode == "logout" && argc == 3) return logout(std::atoi(argv[2]));
  std::fprintf(stderr, "usage: signin_test_worker lock-loop|hold|logout ...\n");
  return 2;
}
